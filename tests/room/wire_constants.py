#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""The wire constants are written once, in C++: the room protocol's browser
message kinds and their longest size in server/protocol.h, the picture
messages in platform/room/link.h, and the game page's input kinds and wake
kinds in platform/web/web_backend.h. Every other place that spells them
(web/room_link.js, tests/room/roomclient.py, the tables of docs/protocol.md and
the game page's KorvelinWire in web/library.js) is checked against those
here.

Argument: the source folder."""
import os
import re
import sys

source = sys.argv[1]
failures = []


def read(*path):
    with open(os.path.join(source, *path), encoding="utf-8") as f:
        return f.read()


def enum(text, name):
    """name = value pairs of the C++ enum called name."""
    body = re.search(r"enum (?:class )?%s\b[^{]*\{(.*?)\};" % name, text, re.S).group(1)
    body = re.sub(r"//[^\n]*", "", body)
    return {k: int(v) for k, v in re.findall(r"(\w+)\s*=\s*(\d+)", body)}


protocol_h = read("server", "protocol.h")
link_h = read("platform", "room", "link.h")
browser = {k.upper(): v for k, v in enum(protocol_h, "BrowserKind").items()}
picture = {k[len("picture"):].upper(): v for k, v in enum(link_h, "PictureMessage").items()}
largest = int(re.search(r"browserLargest = (\d+)", protocol_h).group(1))


def compare(where, found, table):
    if found != table:
        failures.append("%s: %r, but the C++ table says %r" % (where, found, table))


def assignments(text, names):
    return {n: int(v) for n, v in re.findall(r"\b([A-Z]+) = (\d+)", text) if n in names}


room_js = read("web", "room_link.js")
compare("web/room_link.js, browser kinds", assignments(room_js, browser), browser)
compare("web/room_link.js, picture kinds", assignments(room_js, picture), picture)

client = read("tests", "room", "roomclient.py")
found = {}
for names, values in re.findall(r"^([A-Z, ]+) = ([\d, ]+)$", client, re.M):
    found.update(zip([n.strip() for n in names.split(",")], [int(v) for v in values.split(",")]))
compare("tests/room/roomclient.py, browser kinds", {k: v for k, v in found.items() if k in browser}, browser)
compare("tests/room/roomclient.py, picture kinds", {k: v for k, v in found.items() if k in picture}, picture)

doc = read("docs", "protocol.md")
rows = dict()
for section, table in (("Client to server", browser), ("Server to client: binary", picture)):
    part = doc.split("### " + section, 1)[1].split("###", 1)[0]
    found = {name.upper(): int(number) for number, name in re.findall(r"^\| (\d+) (\w+) \|", part, re.M)}
    compare("docs/protocol.md, %s" % section, found, table)
if ("No message is longer than %d bytes" % largest) not in doc:
    failures.append("docs/protocol.md does not say no message is longer than %d bytes" % largest)

web_h = read("platform", "web", "web_backend.h")
page_input = enum(web_h, "WebEvent")
page_input.update({k: int(v) for k, v in re.findall(r"constexpr int (wakeOn\w+) = (\d+);", web_h)})
wire = re.search(r"\$KorvelinWire: \{(.*?)\}", read("web", "library.js"), re.S).group(1)
wire = re.sub(r"//[^\n]*", "", wire)
compare("web/library.js, KorvelinWire", {k: int(v) for k, v in re.findall(r"(\w+): (\d+)", wire)},
        page_input)

for failure in failures:
    print("FAIL: " + failure)
if failures:
    sys.exit(1)
print("wire constants: %d browser kinds, %d picture kinds, %d page input kinds, agree everywhere"
      % (len(browser), len(picture), len(page_input)))
