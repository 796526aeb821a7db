"""Writes the ZIP fixtures of the archive tests into OUTDIR with Python's
zipfile and Debian's zip, and prints a JSON manifest: per fixture, the entries
as zipfile itself lists them (the reference the tests compare against).

Run with /usr/bin/python3 OUTDIR.
"""
import json
import os
import random
import struct
import subprocess
import sys
import zipfile
import zlib

OUT = sys.argv[1]
rng = random.Random(14)


def path(name):
    return os.path.join(OUT, name)


def payload(n, compressible=True):
    if compressible:
        return bytes((i * 7 // 13) & 0xFF for i in range(n))
    return rng.randbytes(n)


def patch(name, old, new):
    """Replaces every occurrence of `old` (bytes of equal length) in a fixture."""
    assert len(old) == len(new)
    data = open(path(name), "rb").read()
    assert old in data, (name, old)
    open(path(name), "wb").write(data.replace(old, new))


def zip_bytes(entries, method=zipfile.ZIP_DEFLATED):
    import io
    buf = io.BytesIO()
    with zipfile.ZipFile(buf, "w", method) as z:
        for name, data in entries:
            z.writestr(name, data)
    return buf.getvalue()


def basic():
    with zipfile.ZipFile(path("basic.zip"), "w") as z:
        z.writestr(zipfile.ZipInfo("CT/"), b"")
        z.writestr("CT/IM1.dcm", payload(100000), zipfile.ZIP_DEFLATED)
        z.writestr("CT/IM2.dcm", payload(3000, False), zipfile.ZIP_STORED)
        z.writestr("CT/IM3.dcm", payload(200000, False), zipfile.ZIP_DEFLATED)
        z.writestr("__MACOSX/CT/._IM1.dcm", b"fork")
        z.writestr("CT/._IM2.dcm", b"fork")
        z.writestr("CT/.DS_Store", b"finder")
        z.writestr("Thumbs.db", b"explorer")
        z.writestr("M\u00fcller/\u00fc.dcm", b"utf8 flagged")  # zipfile sets the UTF-8 flag
        z.writestr("cafX.dcm", b"latin-1 name")
        z.writestr("rXXsumXX.dcm", b"utf-8 name without flag")
        z.writestr("YtZ.dcm", b"code page 437 name")
    # Names written by tools that set no UTF-8 flag.
    patch("basic.zip", b"cafX.dcm", b"caf\xe9.dcm")
    patch("basic.zip", b"rXXsumXX.dcm", "r\u00e9sum\u00e9.dcm".encode("utf-8"))
    patch("basic.zip", b"YtZ.dcm", b"\x82t\x8a.dcm")


def comments():
    with zipfile.ZipFile(path("comment-max.zip"), "w") as z:
        z.writestr("a.dcm", b"entry behind the longest comment")
        z.comment = b"x" * 65535
    data = open(path("comment-max.zip"), "rb").read()
    open(path("comment-junk.zip"), "wb").write(data + b"y" * 100)


def zip64_info_zip():
    src = path("fz-src")
    os.makedirs(src, exist_ok=True)
    open(os.path.join(src, "a.dcm"), "wb").write(payload(5000))
    open(os.path.join(src, "b.dcm"), "wb").write(payload(70000, False))
    subprocess.run(["zip", "-q", "-fz", "-r", os.path.abspath(path("zip64-fz.zip")), "."], cwd=src, check=True)


def big_offsets():
    """A sparse ZIP64 archive: an entry whose data lies past 4 GiB and one
    whose directory claims 6 GiB; zipfile lists both."""
    far = 5 << 30
    body = b"far away entry " * 100
    crc = zlib.crc32(body)
    with open(path("zip64-far.zip"), "wb") as f:
        near = b"near entry"
        name = b"near.dcm"
        f.write(struct.pack("<IHHHHHIIIHH", 0x04034B50, 20, 0, 0, 0, 0, zlib.crc32(near), len(near), len(near), len(name), 0) + name + near)
        f.seek(far)
        name_far = b"far.dcm"
        extra = struct.pack("<HHQQ", 1, 16, len(body), len(body))
        f.write(struct.pack("<IHHHHHIIIHH", 0x04034B50, 45, 0, 0, 0, 0, crc, 0xFFFFFFFF, 0xFFFFFFFF, len(name_far), len(extra)) + name_far + extra + body)
        # The huge entry's header comes last: its claimed data overlaps no other entry.
        huge_at = f.tell()
        name_huge = b"huge.dcm"
        f.write(struct.pack("<IHHHHHIIIHH", 0x04034B50, 45, 0, 0, 0, 0, 0, 0xFFFFFFFF, 0xFFFFFFFF, len(name_huge), 0) + name_huge)
        cd_start = f.tell()
        cd = struct.pack("<IHHHHHHIIIHHHHHII", 0x02014B50, 45, 20, 0, 0, 0, 0, zlib.crc32(near), len(near), len(near), len(name), 0, 0, 0, 0, 0, 0) + name
        extra_far = struct.pack("<HHQQQ", 1, 24, len(body), len(body), far)
        cd += struct.pack("<IHHHHHHIIIHHHHHII", 0x02014B50, 45, 45, 0, 0, 0, 0, crc, 0xFFFFFFFF, 0xFFFFFFFF, len(name_far), len(extra_far), 0, 0, 0, 0, 0xFFFFFFFF) + name_far + extra_far
        extra_huge = struct.pack("<HHQQQ", 1, 24, 6 << 30, 6 << 30, huge_at)
        cd += struct.pack("<IHHHHHHIIIHHHHHII", 0x02014B50, 45, 45, 0, 0, 0, 0, 0, 0xFFFFFFFF, 0xFFFFFFFF, len(name_huge), len(extra_huge), 0, 0, 0, 0, 0xFFFFFFFF) + name_huge + extra_huge
        f.write(cd)
        z64 = f.tell()
        f.write(struct.pack("<IQHHIIQQQQ", 0x06064B50, 44, 45, 45, 0, 0, 3, 3, len(cd), cd_start))
        f.write(struct.pack("<IIQI", 0x07064B50, 0, z64, 1))
        f.write(struct.pack("<IHHHHIIH", 0x06054B50, 0, 0, 0xFFFF, 0xFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0))


def many():
    with zipfile.ZipFile(path("many.zip"), "w", zipfile.ZIP_STORED) as z:
        for i in range(70000):
            z.writestr("f/%05d.dcm" % i, str(i).encode())


def nested():
    deeper = zip_bytes([("c.dcm", b"third level")])
    inner = zip_bytes([("a.dcm", b"second level a"), ("sub/b.dcm", payload(40000)), ("deeper.zip", deeper)])
    with zipfile.ZipFile(path("nested.zip"), "w", zipfile.ZIP_DEFLATED) as z:
        z.writestr("plain.dcm", b"first level")
        z.writestr("inner.zip", inner)
        z.writestr("bad.zip", b"this is not an archive at all, only text long enough" * 3)
        z.writestr("stored-inner.ZIP", zip_bytes([("d.dcm", b"stored inner")], zipfile.ZIP_STORED), zipfile.ZIP_STORED)


def methods():
    with zipfile.ZipFile(path("bzip2.zip"), "w", zipfile.ZIP_BZIP2) as z:
        z.writestr("a.dcm", payload(5000))
    src = path("enc-src")
    os.makedirs(src, exist_ok=True)
    open(os.path.join(src, "secret.dcm"), "wb").write(payload(5000))
    subprocess.run(["zip", "-q", "-P", "orvel", os.path.abspath(path("encrypted.zip")), "secret.dcm"], cwd=src, check=True)


def damaged():
    good = payload(300000, False)[:150000] + payload(150000)
    for name in ("crc.zip", "stream.zip", "size.zip", "stored-crc.zip", "local.zip"):
        method = zipfile.ZIP_STORED if name == "stored-crc.zip" else zipfile.ZIP_DEFLATED
        with zipfile.ZipFile(path(name), "w", method) as z:
            z.writestr("a.dcm", good)
            z.writestr("ok.dcm", b"an intact neighbour")
    crc = struct.pack("<I", zlib.crc32(good))
    bad_crc = struct.pack("<I", zlib.crc32(good) ^ 0x5A5A5A5A)
    patch("crc.zip", crc, bad_crc)
    patch("stored-crc.zip", crc, bad_crc)
    # Flip bytes in the middle of the compressed stream.
    data = bytearray(open(path("stream.zip"), "rb").read())
    info = zipfile.ZipFile(path("stream.zip")).getinfo("a.dcm")
    mid = info.header_offset + 30 + len("a.dcm") + info.compress_size // 2
    for k in range(16):
        data[mid + k] ^= 0xFF
    open(path("stream.zip"), "wb").write(bytes(data))
    # A directory that declares far less than the stream inflates to.
    patch("size.zip", struct.pack("<I", len(good)), struct.pack("<I", 1000))
    data = bytearray(open(path("local.zip"), "rb").read())
    data[0:4] = b"XXXX"
    open(path("local.zip"), "wb").write(bytes(data))


def listing(name):
    try:
        with zipfile.ZipFile(path(name)) as z:
            return [{"name": i.filename, "size": i.file_size, "csize": i.compress_size,
                     "method": i.compress_type, "encrypted": bool(i.flag_bits & 1),
                     "lho": i.header_offset, "crc": i.CRC} for i in z.infolist()]
    except Exception as err:  # noqa: BLE001 - reported to the test
        return {"error": repr(err)}


if __name__ == "__main__":
    os.makedirs(OUT, exist_ok=True)
    for make in (basic, comments, zip64_info_zip, big_offsets, many, nested, methods, damaged):
        make()
    names = sorted(n for n in os.listdir(OUT) if n.endswith(".zip"))
    json.dump({n: listing(n) for n in names}, sys.stdout)
