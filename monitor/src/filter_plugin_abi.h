/* The filter plug-in interface of the device monitor, for plug-in authors.

   A profile P may ship a plug-in file "P.dll" (on this system the shared object "P.so") beside the
   monitor. When it loads, the monitor looks up the thirteen entry points below by name; each one
   may be left out, and a missing one is simply not called (for GetWriteEnabelFlag that means
   "write the line").

   Rules for every entry point:
   - C linkage, the platform's default calling convention; export the names exactly as written.
   - Numbers are 32-bit integers. Texts are zero-terminated single-byte strings owned by the
     monitor and valid only during the call; copy what you want to keep.
   - The port record is a copy made for the call (OrvekPortRecord below); changing it has no effect
     on the monitor.
   - Return 1 unless the entry point says otherwise; only GetWriteEnabelFlag's result is used.
   - Never let an exception or a longjmp leave an entry point. The monitor catches what it can at
     the boundary and then treats the call as "go on" (1), but a C++ exception through a C entry
     point is not something a plug-in may rely on.

   Order of calls in one run:
     OpenFilter
     run-level pass: WriteCommandLineToFilter per "*" line, WriteResultToFilterPC per item,
                     GetWriteEnabelFlag before each data-file line
     port check:     WriteIEEE1284ID after every device ID read
     per printer:    SetParametersToFilter, OpenPrinterConfig, then WriteCommandLineToFilter per
                     line, WriteTxRawDataToFilter per send, WriteRxRawDataToFilter per read,
                     WriteResultToFilterPR per reported item, GetWriteEnabelFlag per data-file line,
                     ClosePrinterConfig
     CloseFilter
   WriteOtherData is looked up but never called. */
#ifndef ORVEK_FILTER_PLUGIN_ABI_H
#define ORVEK_FILTER_PLUGIN_ABI_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Texts of the port record hold at most 259 characters and their terminating zero. */
#define ORVEK_NAME_SIZE 260
/* The device ID buffer: a 2-byte length prefix, then the IEEE 1284 device ID text. */
#define ORVEK_DEVICE_ID_SIZE 512

/* Port flag bits (port_flags below). */
#define ORVEK_PORT_AVAILABLE 0x00000001u
#define ORVEK_PORT_NOT_LOCAL 0x00000100u
#define ORVEK_PORT_LPT_BUSY 0x00001000u
#define ORVEK_PORT_LPT_FAULT 0x00002000u
#define ORVEK_PORT_LPT_PAPER_ERROR 0x00004000u
#define ORVEK_PORT_LPT_NOT_SELECTED 0x00008000u
#define ORVEK_PORT_NOT_RESPONSE 0x00010000u
#define ORVEK_PORT_IN_USE 0x00100000u
#define ORVEK_PORT_JOB_EXISTS 0x00200000u
#define ORVEK_PORT_PAUSED 0x00400000u
#define ORVEK_PORT_OFFLINE 0x00800000u

/* One entry of the monitor's port table, as handed to the plug-in. Every text is zero-terminated
   (cut to 259 characters); device_id_text is the device ID as the monitor uses it, device_id the
   raw buffer the port library filled. */
typedef struct OrvekPortRecord {
  uint32_t struct_size; /* sizeof(OrvekPortRecord) of the monitor that made it */
  char port_name[ORVEK_NAME_SIZE];
  char printer_name[ORVEK_NAME_SIZE];
  unsigned char device_id[ORVEK_DEVICE_ID_SIZE];
  char device_id_text[ORVEK_DEVICE_ID_SIZE];
  char model[ORVEK_NAME_SIZE];
  uint32_t spooler_status; /* the printer's spooler status word; 0xFFFFFFFF when no printer */
  uint32_t port_flags;     /* result of the last port check */
  intptr_t port_handle;    /* port-library handle of the printer pass; 0 or -1: none */
} OrvekPortRecord;

/* Once, right after the plug-in was loaded. */
typedef int32_t (*OrvekOpenFilterFn)(const char* script_path, const char* settings_path, const char* data_file_path);
/* Once, at the end of a complete run, before the plug-in is unloaded. */
typedef int32_t (*OrvekCloseFilterFn)(void);
/* Every recognised script line, with its line end. */
typedef int32_t (*OrvekWriteCommandLineToFilterFn)(int32_t line_number, const char* line_text);
/* Every item of the run-level pass. parameter and reply_key are empty texts. */
typedef int32_t (*OrvekWriteResultToFilterPCFn)(int32_t command_code, const char* keyword, const char* parameter,
                                               const char* reply_key, const char* value, const char* label,
                                               const char* value_form);
/* Every item reported by a printer pass. */
typedef int32_t (*OrvekWriteResultToFilterPRFn)(int32_t command_code, const char* keyword, const char* parameter,
                                               const char* reply_key, const char* value, const char* label,
                                               const char* value_form);
/* Before each printer pass. */
typedef int32_t (*OrvekSetParametersToFilterFn)(const OrvekPortRecord* record, const char* printer_name);
/* At the start of each printer pass that speaks PJL. */
typedef int32_t (*OrvekOpenPrinterConfigFn)(const char* model, const OrvekPortRecord* record);
/* At the end of that printer pass. */
typedef int32_t (*OrvekClosePrinterConfigFn)(void);
/* After every device ID read of the port check, successful or not: the 512-byte buffer (2-byte
   length prefix, then the text) and the length the port library returned (at most 510). */
typedef int32_t (*OrvekWriteIEEE1284IDFn)(const unsigned char* buffer, uint32_t length);
/* The text about to be sent to the printer. */
typedef int32_t (*OrvekWriteTxRawDataToFilterFn)(const char* text);
/* The text just read from the printer. */
typedef int32_t (*OrvekWriteRxRawDataToFilterFn)(const char* text);
/* Before every data-file line: return 0 to keep the line out of the file. */
typedef int32_t (*OrvekGetWriteEnabelFlagFn)(void);
/* Reserved: looked up, never called. */
typedef int32_t (*OrvekWriteOtherDataFn)(void);

/* The declarations a plug-in defines (any subset). */
int32_t OpenFilter(const char* script_path, const char* settings_path, const char* data_file_path);
int32_t CloseFilter(void);
int32_t WriteCommandLineToFilter(int32_t line_number, const char* line_text);
int32_t WriteResultToFilterPC(int32_t command_code, const char* keyword, const char* parameter, const char* reply_key,
                              const char* value, const char* label, const char* value_form);
int32_t WriteResultToFilterPR(int32_t command_code, const char* keyword, const char* parameter, const char* reply_key,
                              const char* value, const char* label, const char* value_form);
int32_t SetParametersToFilter(const OrvekPortRecord* record, const char* printer_name);
int32_t OpenPrinterConfig(const char* model, const OrvekPortRecord* record);
int32_t ClosePrinterConfig(void);
int32_t WriteIEEE1284ID(const unsigned char* buffer, uint32_t length);
int32_t WriteTxRawDataToFilter(const char* text);
int32_t WriteRxRawDataToFilter(const char* text);
int32_t GetWriteEnabelFlag(void);
int32_t WriteOtherData(void);

#ifdef __cplusplus
}
#endif

#endif
