#pragma once
// The entry points of the SMTP component that the account check binds by name.
// TODO(seam): replaced by the component's own ABI header once it is in the tree.
extern "C" {
typedef int (*CheckMailServerExFn)(const char* server, int port, int timeout_seconds, int auth_type, int use_ntlm,
                                   const char* domain, const char* user, const char* password, const char* pop_server,
                                   int pop_port, int pop_flags, int encryption, int verify_certificate, int reserved1,
                                   int reserved2);
typedef int (*WinsockStartFn)(void);
typedef int (*WinsockCloseFn)(void);
}
