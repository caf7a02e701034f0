/* The port library's entry points, as the device monitor binds them by name from "vmlm03a" or
   "vmif03a". C linkage; no exception leaves them. A handle of 0 or -1 means "no handle". */
#ifndef ZENTARI_PORT_LIBRARY_ABI_H
#define ZENTARI_PORT_LIBRARY_ABI_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef intptr_t VmPortHandle;

#if defined(_WIN32)
#define VM_PORT_EXPORT __declspec(dllexport)
#elif defined(__GNUC__)
#define VM_PORT_EXPORT __attribute__((visibility("default")))
#else
#define VM_PORT_EXPORT
#endif

typedef VmPortHandle (*VmOpenLMPrinterPortFn)(const char* printer_name);
/* Acquires the port for this caller; `mode` is 1. Non-zero when acquired. */
typedef int32_t (*VmGetLMPortFn)(VmPortHandle handle, int32_t mode);
typedef void (*VmReleaseLMPortFn)(VmPortHandle handle);
typedef void (*VmCloseLMPrinterFn)(VmPortHandle handle);
/* buffer: 2-byte big-endian length prefix, then the device ID text; *length counts the ID bytes
   after the prefix. Non-zero on success. */
typedef int32_t (*VmGet1284IDFn)(VmPortHandle handle, unsigned char* buffer, uint32_t size, uint32_t* length);
/* The low byte of *status is the parallel-port status register. Non-zero on success. */
typedef int32_t (*VmGetStatusFn)(VmPortHandle handle, uint32_t* status, uint32_t size, uint32_t* returned);
/* Reads what the device has sent; *count is 0 when nothing was waiting. Non-zero on success. */
typedef int32_t (*VmReadPortFn)(VmPortHandle handle, char* buffer, uint32_t size, uint32_t* count);
typedef int32_t (*VmWritePortFn)(VmPortHandle handle, const char* data, uint32_t size, uint32_t* written);
typedef int32_t (*VmGetSymlinkNameFn)(VmPortHandle handle, char* buffer, uint32_t size);

/* The entry points themselves, so the compiler checks each definition against its type. */
VM_PORT_EXPORT VmPortHandle vmOpenLMPrinterPort(const char* printer_name);
VM_PORT_EXPORT int32_t vmGetLMPort(VmPortHandle handle, int32_t mode);
VM_PORT_EXPORT void vmReleaseLMPort(VmPortHandle handle);
VM_PORT_EXPORT void vmCloseLMPrinter(VmPortHandle handle);
VM_PORT_EXPORT int32_t vmGet1284ID(VmPortHandle handle, unsigned char* buffer, uint32_t size, uint32_t* length);
VM_PORT_EXPORT int32_t vmGetStatus(VmPortHandle handle, uint32_t* status, uint32_t size, uint32_t* returned);
VM_PORT_EXPORT int32_t vmReadPort(VmPortHandle handle, char* buffer, uint32_t size, uint32_t* count);
VM_PORT_EXPORT int32_t vmWritePort(VmPortHandle handle, const char* data, uint32_t size, uint32_t* written);
VM_PORT_EXPORT int32_t vmGetSymlinkName(VmPortHandle handle, char* buffer, uint32_t size);

#ifdef __cplusplus
}
#endif

#endif
