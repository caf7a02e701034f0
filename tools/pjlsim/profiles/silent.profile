# A printer that takes everything sent to it and never answers (a hung device, or one whose
# back channel is broken). With "silent_except = INFO DEVICEID, INFO LPTSTATUS" it still tells
# who it is, so that the monitor goes on to query it and waits in vain.
[device]
name = silent
device_id = MFG:Velmora;CMD:PJL,PCL,PCLXL;MDL:Velmora LX-4200 Series;CLS:PRINTER;

[faults]
silence = true
