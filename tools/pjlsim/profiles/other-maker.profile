# A PJL laser printer of another maker: the standard categories only; the Velmora categories
# and the maintenance notification are unknown to it.
[device]
name = other-maker
device_id = MFG:Quenric;CMD:PJL,PCL,POSTSCRIPT;MDL:Quenric PageLine 610dn;CLS:PRINTER;
lpt_status = 0x18

[variables]
COPIES = 1
PAPER = LETTER
RESOLUTION = 600
SERIALNUMBER = QPL610-77A1920

[info ID]
"Quenric PageLine 610dn"

[info STATUS]
CODE=10001
DISPLAY="READY"
ONLINE=TRUE

[info PAGECOUNT]
PAGECOUNT=20577

[info PAGES]
\tLETTER\t18200
\tLEGAL\t1022
\tA4=1355

[info CONFIG]
IN TRAYS [2 ENUMERATED]
\tTRAY1
\tTRAY2
LANGUAGES [2 ENUMERATED]
\tPCL
\tPOSTSCRIPT
MEMORY=268435456
