#!/usr/bin/python3
"""A local SMTP server for the tests and the demo: accepts mail on 127.0.0.1 and files every
message in a mailbox folder, one sub-folder per mail, so a test can read what arrived.

Run it with Debian's interpreter (/usr/bin/python3), which sees python3-aiosmtpd.

  smtp_sink.py --mailbox DIR --ready FILE [--starttls | --ssl] [--cert PEM --key PEM]
               [--user NAME --password TEXT] [--no-auth | --unusable-auth]

The chosen port is written to the ready file once the server listens. Per mail, DIR/NNNN/ holds:
  envelope      the envelope sender, then one recipient per line
  raw           the message as received
  headers       the header names of the message, one per line
  subject       the decoded subject
  body          the decoded text part
  attachments   one file name per line; the decoded content of attachment n is attachment.n
Recipients whose address ends in "@refused.test" are refused with 550.
"""
import argparse
import asyncio
import email
import email.policy
import os
import ssl
import sys

from aiosmtpd.smtp import SMTP, AuthResult, LoginPassword


class Mailbox:
    def __init__(self, folder):
        self.folder = folder
        self.count = 0

    async def handle_RCPT(self, server, session, envelope, address, rcpt_options):
        if address.endswith("@refused.test"):
            return "550 5.1.1 mailbox unavailable"
        envelope.rcpt_tos.append(address)
        return "250 OK"

    async def handle_DATA(self, server, session, envelope):
        self.count += 1
        final = os.path.join(self.folder, "%04d" % self.count)
        work = final + ".part"
        os.makedirs(work)
        content = envelope.original_content or envelope.content
        if isinstance(content, str):
            content = content.encode("utf-8", "surrogateescape")

        def write(name, data):
            with open(os.path.join(work, name), "wb") as f:
                f.write(data if isinstance(data, bytes) else data.encode("utf-8", "replace"))

        write("raw", content)
        write("envelope", "\n".join([envelope.mail_from or ""] + list(envelope.rcpt_tos)) + "\n")
        message = email.message_from_bytes(content, policy=email.policy.default)
        write("headers", "\n".join(message.keys()) + "\n")
        write("subject", str(message.get("subject", "")))
        body = message.get_body(preferencelist=("plain",))
        write("body", body.get_content().replace("\r\n", "\n") if body is not None else "")
        names = []
        for n, part in enumerate(message.iter_attachments(), start=1):
            names.append(part.get_filename() or "")
            write("attachment.%d" % n, part.get_payload(decode=True) or b"")
        write("attachments", "".join(name + "\n" for name in names))
        os.rename(work, final)
        return "250 2.0.0 accepted"


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--mailbox", required=True)
    parser.add_argument("--ready", required=True)
    parser.add_argument("--starttls", action="store_true")
    parser.add_argument("--ssl", action="store_true")
    parser.add_argument("--cert")
    parser.add_argument("--key")
    parser.add_argument("--user")
    parser.add_argument("--password", default="")
    parser.add_argument("--no-auth", action="store_true", help="advertise no AUTH at all")
    parser.add_argument("--unusable-auth", action="store_true", help="advertise AUTH without a mechanism")
    options = parser.parse_args()

    os.makedirs(options.mailbox, exist_ok=True)
    context = None
    if options.cert:
        context = ssl.create_default_context(ssl.Purpose.CLIENT_AUTH)
        context.load_cert_chain(options.cert, options.key)

    def authenticate(server, session, envelope, mechanism, auth_data):
        ok = (isinstance(auth_data, LoginPassword)
              and auth_data.login.decode() == options.user
              and auth_data.password.decode() == options.password)
        return AuthResult(success=ok, handled=False)

    handler = Mailbox(options.mailbox)

    def factory():
        # AUTH is offered on plain connections too, unless --no-auth keeps it for TLS only.
        kwargs = dict(hostname="sink.test", auth_require_tls=options.no_auth)
        if options.unusable_auth:
            kwargs["auth_exclude_mechanism"] = ["LOGIN", "PLAIN"]
        if options.starttls:
            kwargs["tls_context"] = context
        if options.user:
            kwargs["authenticator"] = authenticate
        return SMTP(handler, **kwargs)

    loop = asyncio.new_event_loop()
    asyncio.set_event_loop(loop)
    server = loop.run_until_complete(loop.create_server(
        factory, host="127.0.0.1", port=0, ssl=context if options.ssl else None))
    port = server.sockets[0].getsockname()[1]
    with open(options.ready + ".tmp", "w") as f:
        f.write("%d\n" % port)
    os.rename(options.ready + ".tmp", options.ready)
    print("smtp_sink: listening on 127.0.0.1:%d, mailbox %s" % (port, options.mailbox), file=sys.stderr)
    try:
        loop.run_forever()
    except KeyboardInterrupt:
        pass


if __name__ == "__main__":
    main()
