#!/usr/bin/env python3
"""A small TDS 7.4 server for the database tests: just enough of SQL Server for an ODBC driver
to log in and run SQL batches and RPCs, answered from a script of canned results. Everything the
driver sends is written to a log, one JSON object a line, so a test can check what arrived.

    tds_test_server.py --port P --script script.json --log requests.jsonl [--tls-dir DIR]

The script (JSON):
    {"encryption": "tls" | "none",     pre-login answer: TLS 1.2 for the whole link, or none
     "login": "ok" | "silent",         "silent" never answers the login
     "rules": [{"match": "text", "once": false, "result": RESULT}, ...]}
Transactions (begin, commit, rollback) are acknowledged and logged. A request's text is a batch's SQL, or an RPC's text parameters joined by newlines; the first
rule whose "match" occurs in it answers. RESULT is one of
    {"columns": [{"name": "n", "type": "int"}], "rows": [[1]]}      one result set
    {"rowcount": 3}                                                 a statement's row count
    {"error": {"number": 207, "message": "Invalid column name 'x'."}}
    {"close": true}       the server drops the link without answering
    {"silent": true}      no answer; an attention (cancel) is acknowledged
Without a matching rule a request is answered with an empty result (no rows, no count).
Column types: int, bigint, bit, float, nvarchar, nvarchar(max), uniqueidentifier, datetime,
datetime2, varbinary. SIGUSR1 closes every open link, as a database restart would. An RPC with
more than 2,100 parameters is refused as SQL Server refuses it.
With --tls-dir, a CA and a server certificate for 127.0.0.1 are made there (ca.pem), plus an
unrelated CA (other-ca.pem).
"""

import argparse
import datetime
import json
import os
import signal
import socket
import ssl
import struct
import subprocess
import sys
import threading
import time

PRELOGIN, LOGIN7, SQL_BATCH, RPC, ATTENTION, TRANSACTION, REPLY = 0x12, 0x10, 0x01, 0x03, 0x06, 0x0E, 0x04
# Transaction manager requests: their name and the ENVCHANGE type that answers them.
TRANSACTION_REQUESTS = {5: ("begin", 8), 7: ("commit", 9), 8: ("rollback", 10)}
HEADER = struct.Struct(">BBHHBB")
COLLATION = bytes([0x09, 0x04, 0xD0, 0x00, 0x34])
DONE_MORE, DONE_ERROR, DONE_COUNT, DONE_ATTN = 0x01, 0x02, 0x10, 0x20
PROC_NAMES = {10: "sp_executesql", 11: "sp_prepare", 12: "sp_execute", 13: "sp_prepexec", 15: "sp_unprepare"}
CHUNK = 1000  # bytes per chunk of a (max) value, so long values cross several chunks
# SQL Server refuses a request with more parameters than this, as the real one does.
MAX_RPC_PARAMS = 2100
TOO_MANY_PARAMS = {"number": 8003, "message": "The incoming request has too many parameters. "
                   "The server supports a maximum of 2100 parameters. Reduce the number of parameters and resend the request."}


class Link:
    """One client connection: TDS packets over the socket, or over TLS once it is set up."""

    def __init__(self, sock):
        self.sock = sock
        self.tls = None
        self.plain = b""

    def _recv_raw(self, n):
        data = b""
        while len(data) < n:
            part = self.sock.recv(n - len(data))
            if not part:
                raise EOFError
            data += part
        return data

    def _recv(self, n):
        if self.tls is None:
            return self._recv_raw(n)
        tls, incoming, _ = self.tls
        while len(self.plain) < n:
            try:
                self.plain += tls.read(65536)
            except ssl.SSLWantReadError:
                part = self.sock.recv(65536)
                if not part:
                    raise EOFError
                incoming.write(part)
        data, self.plain = self.plain[:n], self.plain[n:]
        return data

    def _send(self, data):
        if self.tls is None:
            self.sock.sendall(data)
            return
        tls, _, outgoing = self.tls
        tls.write(data)
        self.sock.sendall(outgoing.read())

    def read_message(self):
        """One whole message (its packets joined): (type, payload)."""
        payload, kind = b"", None
        while True:
            kind, status, length, _, _, _ = HEADER.unpack(self._recv(8))
            payload += self._recv(length - 8)
            if status & 0x01 or kind == ATTENTION:
                return kind, payload

    def send_message(self, kind, payload, size=4096):
        body = size - 8
        parts = [payload[i:i + body] for i in range(0, len(payload), body)] or [b""]
        for number, part in enumerate(parts):
            last = number == len(parts) - 1
            self._send(HEADER.pack(kind, 0x01 if last else 0x00, len(part) + 8, 0, (number + 1) % 256, 0) + part)

    def start_tls(self, context):
        """The TLS handshake, carried in pre-login packets; afterwards TLS runs on the bare socket."""
        incoming, outgoing = ssl.MemoryBIO(), ssl.MemoryBIO()
        tls = context.wrap_bio(incoming, outgoing, server_side=True)
        while True:
            try:
                tls.do_handshake()
                done = True
            except ssl.SSLWantReadError:
                done = False
            flight = outgoing.read()
            if flight:
                self.send_message(PRELOGIN, flight)
            if done:
                break
            kind, payload = self.read_message()
            incoming.write(payload)
        self.tls = (tls, incoming, outgoing)


def ucs2(text):
    return text.encode("utf-16-le")


def b_varchar(text):
    return bytes([len(text)]) + ucs2(text)


def us_varchar(text):
    data = ucs2(text)
    return struct.pack("<H", len(data) // 2) + data


def token(kind, body):
    return bytes([kind]) + struct.pack("<H", len(body)) + body


def done(kind=0xFD, status=0, count=0, command=0xC1):
    return bytes([kind]) + struct.pack("<HHQ", status, command, count)


# Result encoding ---------------------------------------------------------------------------

def guid_bytes(text):
    raw = bytes.fromhex(text.replace("-", ""))
    return raw[3::-1] + raw[5:3:-1] + raw[7:5:-1] + raw[8:]


def parse_when(text):
    """A date and time with up to 7 fractional digits: (midnight, 100-nanosecond units since it)."""
    whole, _, fraction = text.partition(".")
    when = datetime.datetime.fromisoformat(whole)
    midnight = when.replace(hour=0, minute=0, second=0)
    units = (when - midnight).seconds * 10_000_000 + int((fraction + "0000000")[:7])
    return midnight, units


def type_info(kind):
    if kind == "int":
        return bytes([0x26, 4])
    if kind == "bigint":
        return bytes([0x26, 8])
    if kind == "bit":
        return bytes([0x68, 1])
    if kind == "float":
        return bytes([0x6D, 8])
    if kind == "nvarchar":
        return bytes([0xE7]) + struct.pack("<H", 8000) + COLLATION
    if kind == "nvarchar(max)":
        return bytes([0xE7, 0xFF, 0xFF]) + COLLATION
    if kind == "uniqueidentifier":
        return bytes([0x24, 16])
    if kind == "datetime":
        return bytes([0x6F, 8])
    if kind == "datetime2":
        return bytes([0x2A, 7])
    if kind == "varbinary":
        return bytes([0xA5]) + struct.pack("<H", 8000)
    raise ValueError("unknown column type " + kind)


def plp(data):
    if data is None:
        return b"\xff" * 8
    out = struct.pack("<Q", len(data))
    for i in range(0, len(data), CHUNK):
        piece = data[i:i + CHUNK]
        out += struct.pack("<I", len(piece)) + piece
    return out + struct.pack("<I", 0)


def encode_value(kind, value):
    if kind == "nvarchar(max)":
        return plp(None if value is None else ucs2(value))
    if kind in ("nvarchar", "varbinary"):
        if value is None:
            return b"\xff\xff"
        data = ucs2(value) if kind == "nvarchar" else bytes.fromhex(value)
        return struct.pack("<H", len(data)) + data
    if value is None:
        return b"\x00"
    if kind == "int":
        return b"\x04" + struct.pack("<i", value)
    if kind == "bigint":
        return b"\x08" + struct.pack("<q", value)
    if kind == "bit":
        return b"\x01" + bytes([1 if value else 0])
    if kind == "float":
        return b"\x08" + struct.pack("<d", value)
    if kind == "uniqueidentifier":
        return b"\x10" + guid_bytes(value)
    midnight, units = parse_when(value)
    if kind == "datetime":
        days = (midnight - datetime.datetime(1900, 1, 1)).days
        ticks = round(units * 300 / 10_000_000)
        return b"\x08" + struct.pack("<iI", days, ticks)
    days = (midnight - datetime.datetime(1, 1, 1)).days
    return b"\x08" + units.to_bytes(5, "little") + days.to_bytes(3, "little")


def result_set(columns, rows):
    meta = bytes([0x81]) + struct.pack("<H", len(columns))
    for column in columns:
        meta += struct.pack("<IH", 0, 0x0001) + type_info(column["type"]) + b_varchar(column["name"])
    body = meta
    for row in rows:
        body += b"\xd1" + b"".join(encode_value(c["type"], v) for c, v in zip(columns, row))
    return body


def error_token(error):
    body = struct.pack("<iBB", error.get("number", 50000), error.get("state", 1), error.get("class", 16))
    body += us_varchar(error["message"]) + b_varchar("TESTSRV") + b_varchar("") + struct.pack("<i", 1)
    return token(0xAA, body)


# Request decoding --------------------------------------------------------------------------

class Reader:
    def __init__(self, data):
        self.data, self.at = data, 0

    def take(self, n):
        piece = self.data[self.at:self.at + n]
        self.at += n
        return piece

    def u8(self):
        return self.take(1)[0]

    def u16(self):
        return struct.unpack("<H", self.take(2))[0]

    def u32(self):
        return struct.unpack("<I", self.take(4))[0]

    def done(self):
        return self.at >= len(self.data)


def skip_all_headers(reader):
    total = struct.unpack("<I", reader.data[reader.at:reader.at + 4])[0]
    reader.take(total)


def read_plp(reader):
    total = struct.unpack("<Q", reader.take(8))[0]
    if total == 0xFFFFFFFFFFFFFFFF:
        return None, 0
    data, chunks = b"", 0
    while True:
        size = reader.u32()
        if size == 0:
            return data, chunks
        data += reader.take(size)
        chunks += 1


def read_param(reader):
    name = reader.take(reader.u8() * 2).decode("utf-16-le")
    reader.u8()  # status flags
    kind = reader.u8()
    param = {"name": name, "tds_type": kind}
    fixed = {0x30: 1, 0x34: 2, 0x38: 4, 0x7F: 8, 0x32: 1, 0x3E: 8, 0x3D: 8, 0x3B: 4, 0x1F: 0}
    if kind in fixed:
        raw = reader.take(fixed[kind])
    elif kind in (0x26, 0x68, 0x6D, 0x6F, 0x24):  # INTN BITN FLTN DATETIMN GUID
        param["size"] = reader.u8()
        raw = read_short(reader)
    elif kind == 0x2A:  # DATETIME2N
        param["scale"] = reader.u8()
        raw = read_short(reader)
    elif kind in (0x6A, 0x6C):  # DECIMALN NUMERICN
        param["size"], param["precision"], param["scale"] = reader.u8(), reader.u8(), reader.u8()
        raw = read_short(reader)
    elif kind in (0xE7, 0xEF, 0xA7, 0xAF, 0xA5, 0xAD):  # (n)var/char, var/binary
        param["size"] = reader.u16()
        if kind not in (0xA5, 0xAD):
            reader.take(5)
        if param["size"] == 0xFFFF:
            raw, param["chunks"] = read_plp(reader)
        else:
            length = reader.u16()
            raw = None if length == 0xFFFF else reader.take(length)
    elif kind in (0x63, 0x23, 0x22):  # NTEXT TEXT IMAGE
        param["size"] = reader.u32()
        if kind != 0x22:
            reader.take(5)
        length = reader.u32()
        raw = None if length == 0xFFFFFFFF else reader.take(length)
    else:
        raise ValueError("parameter type 0x%02x not understood" % kind)
    param["value"] = describe(kind, raw, param.get("scale"))
    return param


def read_short(reader):
    """A value with a one-byte length; length 0 is NULL."""
    length = reader.u8()
    return None if length == 0 else reader.take(length)


def describe(kind, raw, scale):
    if raw is None:
        return None
    if kind in (0xE7, 0xEF, 0x63):
        return raw.decode("utf-16-le")
    if kind in (0xA7, 0xAF, 0x23):
        return raw.decode("latin-1")
    if kind in (0x26, 0x30, 0x34, 0x38, 0x7F):
        return int.from_bytes(raw, "little", signed=True)
    if kind in (0x68, 0x32):
        return raw[0] != 0
    if kind in (0x6D, 0x3E, 0x3B):
        return struct.unpack("<d" if len(raw) == 8 else "<f", raw)[0]
    if kind == 0x24:
        g = raw[3::-1] + raw[5:3:-1] + raw[7:5:-1] + raw[8:]
        h = g.hex()
        return "%s-%s-%s-%s-%s" % (h[:8], h[8:12], h[12:16], h[16:20], h[20:])
    if kind == 0x2A:
        units = int.from_bytes(raw[:-3], "little") * 10 ** (7 - scale)
        days = int.from_bytes(raw[-3:], "little")
        when = datetime.datetime(1, 1, 1) + datetime.timedelta(days=days, seconds=units // 10_000_000)
        return "%s.%07d" % (when.isoformat(sep=" "), units % 10_000_000)
    if kind == 0x6F or kind == 0x3D:
        days, ticks = struct.unpack("<iI", raw)
        return (datetime.datetime(1900, 1, 1) + datetime.timedelta(days=days, seconds=ticks / 300)).isoformat(sep=" ")
    return raw.hex()


def parse_rpc(payload):
    reader = Reader(payload)
    skip_all_headers(reader)
    length = reader.u16()
    proc = PROC_NAMES.get(reader.u16(), "?") if length == 0xFFFF else reader.take(length * 2).decode("utf-16-le")
    reader.u16()  # option flags
    params = []
    while not reader.done():
        params.append(read_param(reader))
    return proc, params


def parse_login(payload):
    reader = Reader(payload)
    _, version = struct.unpack("<II", reader.take(8))

    def field(offset_at):
        offset, count = struct.unpack("<HH", payload[offset_at:offset_at + 4])
        return payload[offset:offset + count * 2]

    password = bytes((((b ^ 0xA5) & 0x0F) << 4) | ((b ^ 0xA5) >> 4) for b in field(44))
    return {"kind": "login", "tds_version": "%08x" % version, "user": field(40).decode("utf-16-le"),
            "password": password.decode("utf-16-le"), "database": field(68).decode("utf-16-le")}


# The server ----------------------------------------------------------------------------------

class Server:
    def __init__(self, script, log_path, tls_context):
        self.script = script
        self.rules = list(script.get("rules", []))
        self.log_file = open(log_path, "a", encoding="utf-8")
        self.tls_context = tls_context
        self.lock = threading.Lock()
        self.links = set()
        self.next_id = 0

    def log(self, entry):
        with self.lock:
            self.log_file.write(json.dumps(entry, ensure_ascii=False) + "\n")
            self.log_file.flush()

    def rule_for(self, text):
        with self.lock:
            for rule in self.rules:
                if rule["match"] in text:
                    if rule.get("once"):
                        self.rules.remove(rule)
                    return rule["result"]
        return {}

    def close_all(self):
        with self.lock:
            for sock in list(self.links):
                try:
                    sock.shutdown(socket.SHUT_RDWR)
                except OSError:
                    pass

    def serve(self, sock):
        with self.lock:
            self.next_id += 1
            link_id = self.next_id
            self.links.add(sock)
        try:
            self.converse(Link(sock), link_id)
        except (EOFError, OSError, ssl.SSLError):
            pass
        finally:
            with self.lock:
                self.links.discard(sock)
            sock.close()

    def transaction(self, link_id, payload):
        """Begin, commit or rollback, answered with the change of transaction the driver tracks."""
        reader = Reader(payload)
        skip_all_headers(reader)
        name, change = TRANSACTION_REQUESTS.get(reader.u16(), ("other", None))
        self.log({"conn": link_id, "kind": "transaction", "request": name})
        if change is None:
            return done()
        descriptor = struct.pack("<Q", link_id)
        if name == "begin":
            body = bytes([change, 8]) + descriptor + b"\x00"
        else:
            body = bytes([change, 0, 8]) + descriptor
        return token(0xE3, body) + done()

    def prelogin_reply(self, encrypt):
        options = [(0, bytes([15, 0, 0x07, 0xD0, 0, 0])), (1, bytes([encrypt])), (2, b"\x00"), (3, b""), (4, b"\x00")]
        head_size = 5 * len(options) + 1
        head, data = b"", b""
        for kind, value in options:
            head += struct.pack(">BHH", kind, head_size + len(data), len(value))
            data += value
        return head + b"\xff" + data

    def converse(self, link, link_id):
        kind, payload = link.read_message()
        if kind != PRELOGIN:
            return
        use_tls = self.script.get("encryption", "none") == "tls"
        self.log({"conn": link_id, "kind": "prelogin", "client_encryption": prelogin_encryption(payload)})
        link.send_message(REPLY, self.prelogin_reply(0x01 if use_tls else 0x02))
        if use_tls:
            link.start_tls(self.tls_context)
        kind, payload = link.read_message()
        if kind != LOGIN7:
            return
        login = parse_login(payload)
        login["conn"] = link_id
        self.log(login)
        if self.script.get("login", "ok") == "silent":
            while True:
                link.read_message()
        database = login["database"] or "master"
        reply = token(0xE3, bytes([1]) + b_varchar(database) + b_varchar("master"))
        reply += token(0xE3, bytes([7, 5]) + COLLATION + b"\x00")
        reply += token(0xAD, bytes([1, 0x74, 0, 0, 4]) + b_varchar("Microsoft SQL Server") + bytes([15, 0, 7, 0xD0]))
        reply += token(0xE3, bytes([4]) + b_varchar("4096") + b_varchar("4096"))
        reply += done()
        link.send_message(REPLY, reply)
        while True:
            kind, payload = link.read_message()
            if kind == ATTENTION:
                self.log({"conn": link_id, "kind": "attention"})
                link.send_message(REPLY, done(status=DONE_ATTN))
                continue
            if kind == TRANSACTION:
                link.send_message(REPLY, self.transaction(link_id, payload))
                continue
            if kind == SQL_BATCH:
                reader = Reader(payload)
                skip_all_headers(reader)
                text = reader.data[reader.at:].decode("utf-16-le")
                self.log({"conn": link_id, "kind": "batch", "text": text})
                rpc = False
            elif kind == RPC:
                proc, params = parse_rpc(payload)
                self.log({"conn": link_id, "kind": "rpc", "proc": proc, "params": params})
                if len(params) > MAX_RPC_PARAMS:
                    link.send_message(REPLY, answer({"error": TOO_MANY_PARAMS}, True))
                    continue
                text = "\n".join([proc] + [p["value"] for p in params if isinstance(p["value"], str)])
                rpc = True
            else:
                continue
            result = self.rule_for(text)
            if result.get("close"):
                return
            if result.get("silent"):
                continue
            link.send_message(REPLY, answer(result, rpc))


def prelogin_encryption(payload):
    at = 0
    while payload[at] != 0xFF:
        kind, offset, length = struct.unpack(">BHH", payload[at:at + 5])
        if kind == 1 and length:
            return payload[offset]
        at += 5
    return None


def answer(result, rpc):
    body, status, count = b"", 0, 0
    if "error" in result:
        body, status = error_token(result["error"]), DONE_ERROR
    elif "columns" in result:
        body, status, count = result_set(result["columns"], result["rows"]), DONE_COUNT, len(result["rows"])
    elif "rowcount" in result:
        status, count = DONE_COUNT, result["rowcount"]
    if not rpc:
        return body + done(status=status, count=count)
    return (body + done(0xFF, status | DONE_MORE, count, 0xE0) + bytes([0x79]) + struct.pack("<i", 0)
            + done(0xFE, status & DONE_ERROR, 0, 0xE0))


def make_certificates(directory):
    def run(*args):
        subprocess.run(["openssl", *args], check=True, capture_output=True)

    os.makedirs(directory, exist_ok=True)
    ca, other, server = (os.path.join(directory, n) for n in ("ca", "other-ca", "server"))
    if not os.path.exists(server + ".pem"):
        issue_certificates(run, ca, other, server)
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.maximum_version = ssl.TLSVersion.TLSv1_2
    context.options |= ssl.OP_NO_TICKET
    context.load_cert_chain(server + ".pem", server + ".key")
    return context


def issue_certificates(run, ca, other, server):
    for name in (ca, other):
        run("req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "2", "-subj", "/CN=Test CA " + os.path.basename(name),
            "-keyout", name + ".key", "-out", name + ".pem")
    run("req", "-newkey", "rsa:2048", "-nodes", "-subj", "/CN=127.0.0.1", "-keyout", server + ".key", "-out", server + ".csr")
    with open(server + ".ext", "w", encoding="ascii") as ext:
        ext.write("subjectAltName=IP:127.0.0.1,DNS:localhost\n")
    run("x509", "-req", "-in", server + ".csr", "-CA", ca + ".pem", "-CAkey", ca + ".key", "-CAcreateserial", "-days", "2",
        "-extfile", server + ".ext", "-out", server + ".pem.tmp")
    os.replace(server + ".pem.tmp", server + ".pem")


def exit_with_parent():
    """Ends the server when the test that started it is gone, however it ended."""
    parent = os.getppid()
    while os.getppid() == parent:
        time.sleep(1)
    os._exit(0)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--port", type=int, required=True)
    parser.add_argument("--script", required=True)
    parser.add_argument("--log", required=True)
    parser.add_argument("--tls-dir")
    args = parser.parse_args()
    with open(args.script, encoding="utf-8") as file:
        script = json.load(file)
    tls_context = make_certificates(args.tls_dir) if args.tls_dir else None
    server = Server(script, args.log, tls_context)
    signal.signal(signal.SIGUSR1, lambda *_: server.close_all())
    threading.Thread(target=exit_with_parent, daemon=True).start()
    listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    listener.bind(("127.0.0.1", args.port))
    listener.listen(16)
    print("listening", flush=True)
    while True:
        sock, _ = listener.accept()
        threading.Thread(target=server.serve, args=(sock,), daemon=True).start()


if __name__ == "__main__":
    sys.exit(main())
