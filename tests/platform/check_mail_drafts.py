#!/usr/bin/env python3
"""Reads the mail drafts that the program writes with Python's own parser.

Each case is drafted by mail_draft_probe; its file must parse without any
defect, carry the expected headers and "X-Unsent: 1", hold the HTML body
and give back every attachment's bytes, in order, under its own name. Every
line ends with CRLF and stays within 78 characters.

Usage: check_mail_drafts.py <path of mail_draft_probe>
"""

import base64
import email
import email.policy
import json
import os
import subprocess
import sys
import tempfile

MAILBOX = "soumissions@tremvalis.example"
BODY = (
    "<p>Bonjour,</p>\n"
    "<p>Au nom de l’entreprise « Érablière Côté & fils », je vous présente le projet réalisé dans le cadre du "
    "programme Tremvalis.</p>\n"
    "<p>Montant : « 12 345,67 $ » = total   </p>\n"
    '<font color="#0000FF"><b>Note</b> : Vous devez joindre à votre courriel toutes les copies.</font>'
)
PDF = b"%PDF-1.7\n" + bytes(range(256)) * 40 + b"\n%%EOF\n"
PROJECT = bytes(range(255, -1, -1)) * 7 + b"\r\n\r\n\x00"

CASES = [
    {
        "name": "accented subject",
        "subject": "Rénovation de l’école « Été » à Trois-Rivières - Confirmation de réalisation du projet",
        "cc": ["marie.cote@exemple.ca"],
        "attachments": [("Confirmation de la réalisation du projet.pdf", PDF, "application/pdf")],
        "expect_subject": "Rénovation de l’école « Été » à Trois-Rivières - Confirmation de réalisation du projet",
        "expect_cc": ["marie.cote@exemple.ca"],
    },
    {
        "name": "no copy",
        "subject": "Projet simple - Confirmation de realisation du projet",
        "cc": [],
        "attachments": [],
        "expect_subject": "Projet simple - Confirmation de realisation du projet",
        "expect_cc": None,
    },
    {
        "name": "three copies, an empty one skipped",
        "subject": "Trois copies",
        "cc": ["a.tremblay@exemple.ca", "", "b.gagnon@exemple.qc.ca", "c.roy@exemple.com"],
        "attachments": [],
        "expect_subject": "Trois copies",
        "expect_cc": ["a.tremblay@exemple.ca", "b.gagnon@exemple.qc.ca", "c.roy@exemple.com"],
    },
    {
        "name": "copies that are not one plain address",
        "subject": "Copies douteuses",
        "cc": ["Jean Roy <jean@exemple.ca>", "a@exemple.ca, b@exemple.ca", '"x"@exemple.ca', "sans-arobase",
               "garde@exemple.ca\r\nBcc: espion@exemple.com", "  ok@exemple.ca  "],
        "attachments": [],
        "expect_subject": "Copies douteuses",
        "expect_cc": ["ok@exemple.ca"],
    },
    {
        "name": "CR and LF in the subject",
        "subject": "Projet\r\nBcc: espion@exemple.com\nX-Autre: 1",
        "cc": [],
        "attachments": [],
        "expect_subject": "ProjetBcc: espion@exemple.comX-Autre: 1",
        "expect_cc": None,
    },
    {
        "name": "attachments with names outside ASCII",
        "subject": "Pièces jointes",
        "cc": ["a@exemple.ca"],
        "attachments": [
            ("Confirmation de la réalisation du projet.pdf", PDF, "application/pdf"),
            ("Projet « Été » d’une école très, très longue à nommer; vraiment.kvarn", PROJECT,
             "application/octet-stream"),
            ("vide.txt", b"", "application/octet-stream"),
        ],
        "expect_subject": "Pièces jointes",
        "expect_cc": ["a@exemple.ca"],
    },
]


def fail(case, message):
    print("%s: %s" % (case["name"], message))
    return 1


def defects(message):
    found = list(message.defects)
    for name, value in message.items():
        found += getattr(value, "defects", ())
    return found


def check(case, data):
    errors = 0
    lines = data.split(b"\r\n")
    if lines[-1] != b"":
        errors += fail(case, "the last line has no CRLF")
    for number, line in enumerate(lines[:-1], 1):
        if b"\r" in line or b"\n" in line:
            errors += fail(case, "line %d holds a lone CR or LF" % number)
        if len(line) > 78:
            errors += fail(case, "line %d is %d characters long" % (number, len(line)))

    msg = email.message_from_bytes(data, policy=email.policy.default)
    for part in msg.walk():
        for defect in defects(part):
            errors += fail(case, "defect %r" % defect)

    expected = {"To": MAILBOX, "Subject": case["expect_subject"], "X-Unsent": "1", "MIME-Version": "1.0"}
    for header, value in expected.items():
        if msg[header] != value:
            errors += fail(case, "%s is %r, not %r" % (header, msg[header], value))
    if case["expect_cc"] is None:
        if "Cc" in msg:
            errors += fail(case, "a Cc header without copies: %r" % msg["Cc"])
    elif [a.addr_spec for a in msg["Cc"].addresses] != case["expect_cc"]:
        errors += fail(case, "Cc is %r" % msg["Cc"])
    for header in ("Bcc", "X-Autre"):
        if header in msg:
            errors += fail(case, "a header %s came from a value" % header)
    if msg["Date"] is None or msg["Date"].datetime is None or msg["Date"].datetime.tzinfo is None:
        errors += fail(case, "no Date with its offset")
    if not (msg["Message-ID"] or "").startswith("<") or "@" not in msg["Message-ID"]:
        errors += fail(case, "Message-ID is %r" % msg["Message-ID"])
    if msg.get_content_type() != "multipart/mixed":
        errors += fail(case, "the message is %s" % msg.get_content_type())
        return errors

    parts = list(msg.iter_parts())
    html = parts[0]
    if (html.get_content_type(), html.get_content_charset(), html["Content-Transfer-Encoding"]) != (
            "text/html", "utf-8", "quoted-printable"):
        errors += fail(case, "the body part is %s" % html["Content-Type"])
    elif html.get_content().replace("\r\n", "\n") != BODY:
        errors += fail(case, "the body reads %r" % html.get_content())

    attachments = parts[1:]
    if len(attachments) != len(case["attachments"]):
        return errors + fail(case, "%d attachments, not %d" % (len(attachments), len(case["attachments"])))
    for part, (name, content, kind) in zip(attachments, case["attachments"]):
        if part.get_filename() != name or part.get_param("name") != name:
            errors += fail(case, "attachment named %r (%r), not %r" % (part.get_filename(), part.get_param("name"),
                                                                       name))
        if part.get_content_type() != kind or part["Content-Transfer-Encoding"] != "base64":
            errors += fail(case, "%s is %s" % (name, part["Content-Type"]))
        if part.get_content_disposition() != "attachment":
            errors += fail(case, "%s is not an attachment" % name)
        if part.get_payload(decode=True) != content:
            errors += fail(case, "%s does not decode to its file's bytes" % name)
    return errors


def main():
    probe = sys.argv[1]
    with tempfile.TemporaryDirectory() as folder:
        inputs = [{
            "to": MAILBOX,
            "cc": case["cc"],
            "subject": case["subject"],
            "html": BODY,
            "attachments": [{"name": name, "base64": base64.b64encode(content).decode()}
                            for name, content, _ in case["attachments"]],
        } for case in CASES]
        cases_file = os.path.join(folder, "cases.json")
        with open(cases_file, "w", encoding="utf-8") as f:
            json.dump(inputs, f, ensure_ascii=False)
        out = subprocess.run([probe, cases_file, folder], check=True, capture_output=True).stdout
        drafts = json.loads(out)
        errors = 0
        for case, path in zip(CASES, drafts):
            with open(path, "rb") as f:
                errors += check(case, f.read())
        if len(drafts) != len(CASES):
            errors += 1
            print("%d drafts for %d cases" % (len(drafts), len(CASES)))
    print("%d cases, %d errors" % (len(CASES), errors))
    return 1 if errors else 0


if __name__ == "__main__":
    sys.exit(main())
