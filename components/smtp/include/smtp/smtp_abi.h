/* The SMTP library's entry points, as the mailer and the settings program bind them by name from
   "DuDEDO". C linkage; no exception leaves them. Texts are NUL-terminated bytes in the PC's ANSI
   code page; a null pointer stands for "no text".

   Result codes (0 = success). The settings program turns them into messages:
     80        the server does not offer the encryption asked for (SSL handshake or STARTTLS failed)
     81        the server's certificate could not be verified
     256       the server does not offer SMTP-AUTH
     257       the server offers no authentication method this library can use
     258, 259  authentication failed (259: with NTLM)
     260       APOP not supported (POP is never used by this library, so it is not returned)
     512-515   the SMTP server could not be reached: 512 name not resolved, 513 connection refused
               or failed, 514 no answer in time, 515 the connection broke or the server answered
               something that is not SMTP
     768-771   POP server failures (POP is never used by this library, so they are not returned)
   and these of our own, which the settings program shows as "Internal Error":
     1         the server refused the mail (sender, recipient or content)
     2         an argument is unusable (missing server, CR or LF in an address, ...)
     3         an internal failure of the library */
#ifndef ZENTARI_SMTP_ABI_H
#define ZENTARI_SMTP_ABI_H

#ifdef __cplusplus
extern "C" {
#endif

#define SMTP_OK 0
#define SMTP_REFUSED 1
#define SMTP_BAD_ARGUMENT 2
#define SMTP_INTERNAL_ERROR 3
#define SMTP_ENCRYPTION_UNSUPPORTED 80
#define SMTP_CERTIFICATE_FAILED 81
#define SMTP_AUTH_UNSUPPORTED 256
#define SMTP_AUTH_METHOD_UNSUPPORTED 257
#define SMTP_AUTH_FAILED 258
#define SMTP_AUTH_NTLM_FAILED 259
#define SMTP_APOP_UNSUPPORTED 260
#define SMTP_HOST_NOT_FOUND 512
#define SMTP_CONNECT_FAILED 513
#define SMTP_TIMED_OUT 514
#define SMTP_CONNECTION_BROKEN 515

/* Encryption types (the settings file's "Encryption Type"). */
#define SMTP_ENCRYPTION_NONE 0
#define SMTP_ENCRYPTION_SSL 1      /* TLS from the first byte (usually port 465) */
#define SMTP_ENCRYPTION_STARTTLS 2 /* plain connection upgraded by STARTTLS, required */

#if defined(_WIN32)
#define SMTP_EXPORT __declspec(dllexport)
#elif defined(__GNUC__)
#define SMTP_EXPORT __attribute__((visibility("default")))
#else
#define SMTP_EXPORT
#endif

/* Account check: connects, greets, upgrades and authenticates as a mail would, then says NOOP
   and QUIT. `timeout_s` bounds the whole conversation in seconds. The POP arguments (pop_server,
   pop_port, pop_before_smtp) and the two reserved ones are accepted and not used. */
typedef int (*CheckMailServerExFn)(const char* server, int port, int timeout_s, int auth_type, int use_ntlm,
                                   const char* domain, const char* user, const char* password,
                                   const char* pop_server, int pop_port, int pop_before_smtp, int encryption,
                                   int verify_certificate, int reserved1, int reserved2);

/* One mail to one recipient. `file_name` set: `body` is sent as an attachment of that name beside a
   short text part; otherwise `body` is the text of the mail. `language` chooses the character set
   the texts are declared in. `size_hint` is the caller's estimate of the message size; the message
   is built whatever its size. */
typedef int (*SendMailExFn)(const char* body, const char* subject, const char* recipient, int language,
                            const char* server, int port, int timeout_s, const char* sender, const char* file_name,
                            int size_hint, int auth_type, int use_ntlm, const char* domain, const char* user,
                            const char* password, const char* pop_server, int pop_port, int pop_before_smtp,
                            int encryption, int verify_certificate, int reserved1, int reserved2);

/* Older entry points kept for callers that bind them; the mailer does not call them. */
typedef int (*OpenSMTPConnectionFn)(const char* server, int port);
typedef int (*SendMailSingleFn)(const char* body, const char* subject, const char* recipient, const char* sender);
typedef int (*CloseSMTPConnectionFn)(void);
typedef int (*SendAttachedMailAuth_PortFn)(const char* body, const char* subject, const char* recipient,
                                           const char* server, int port, const char* sender,
                                           const char* file_name, const char* user, const char* password);
typedef int (*WinsockStartFn)(void);
typedef int (*WinsockCloseFn)(void);

SMTP_EXPORT int CheckMailServerEx(const char* server, int port, int timeout_s, int auth_type, int use_ntlm,
                                  const char* domain, const char* user, const char* password, const char* pop_server,
                                  int pop_port, int pop_before_smtp, int encryption, int verify_certificate,
                                  int reserved1, int reserved2);
SMTP_EXPORT int SendMailEx(const char* body, const char* subject, const char* recipient, int language,
                           const char* server, int port, int timeout_s, const char* sender, const char* file_name,
                           int size_hint, int auth_type, int use_ntlm, const char* domain, const char* user,
                           const char* password, const char* pop_server, int pop_port, int pop_before_smtp,
                           int encryption, int verify_certificate, int reserved1, int reserved2);
/* OpenSMTPConnection checks that the server answers (no encryption, no authentication) and
   remembers it for SendMailSingle; CloseSMTPConnection forgets it. */
SMTP_EXPORT int OpenSMTPConnection(const char* server, int port);
SMTP_EXPORT int SendMailSingle(const char* body, const char* subject, const char* recipient, const char* sender);
SMTP_EXPORT int CloseSMTPConnection(void);
SMTP_EXPORT int SendAttachedMailAuth_Port(const char* body, const char* subject, const char* recipient,
                                          const char* server, int port, const char* sender, const char* file_name,
                                          const char* user, const char* password);
/* Process-wide start and end of the network library; calls may be nested. */
SMTP_EXPORT int WinsockStart(void);
SMTP_EXPORT int WinsockClose(void);

#ifdef __cplusplus
}
#endif

#endif
