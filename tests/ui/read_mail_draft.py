#!/usr/bin/env python3
"""Reads a mail draft of the program with Python's own parser.

Writes each attachment into OUTDIR under its own file name and prints one
JSON object: "to", "cc", "subject", "unsent" (the X-Unsent header), "html"
(the HTML body), "attachments" (each "name", "type" and "path", in order)
and "defects" (every defect the parser found in any part).

Usage: read_mail_draft.py <draft.eml> <outdir>
"""

import email
import email.policy
import json
import os
import sys


def main():
    draft, outdir = sys.argv[1], sys.argv[2]
    with open(draft, "rb") as f:
        message = email.message_from_binary_file(f, policy=email.policy.default)
    defects = []
    html = None
    attachments = []
    for part in message.walk():
        defects += [type(d).__name__ for d in part.defects]
        if part.is_multipart():
            continue
        name = part.get_filename()
        if name is None:
            if part.get_content_type() == "text/html":
                html = part.get_content()
            continue
        path = os.path.join(outdir, os.path.basename(name))
        with open(path, "wb") as out:
            out.write(part.get_payload(decode=True))
        attachments.append({"name": name, "type": part.get_content_type(), "path": path})
    print(json.dumps({
        "to": str(message["To"] or ""),
        "cc": str(message["Cc"] or ""),
        "subject": str(message["Subject"] or ""),
        "unsent": str(message["X-Unsent"] or ""),
        "html": html,
        "attachments": attachments,
        "defects": defects,
    }, ensure_ascii=False))


if __name__ == "__main__":
    main()
