#!/usr/bin/python3
"""Writes the speech-model archives the installer's tests download, into FOLDER:

good.tar.bz2       the three members (a 300 KB model, tokens, README) and one more file
altered.tar.bz2    good.tar.bz2 with one byte changed
truncated.tar.bz2  the first half of good.tar.bz2
links.tar.bz2      the model as a symbolic link to /etc/passwd, the tokens as a hard
                   link, and a member named ../escaped.txt
no-readme.tar.bz2  the model and the tokens only
"""
import io
import os
import random
import sys
import tarfile

folder = sys.argv[1]
top = "sherpa-onnx-medasr-ctc-en-int8-2025-12-25"
rng = random.Random(34)
model = bytes(rng.getrandbits(8) for _ in range(300_000))


def member(tar, name, data):
    info = tarfile.TarInfo(name)
    info.size = len(data)
    tar.addfile(info, io.BytesIO(data))


def write(name, build):
    with tarfile.open(os.path.join(folder, name), "w:bz2") as tar:
        build(tar)


def good(tar):
    member(tar, top + "/model.int8.onnx", model)
    member(tar, top + "/tokens.txt", b"<blk> 0\nthe 1\n")
    member(tar, top + "/README.md", b"new model\n")
    member(tar, top + "/test_wavs/0.wav", b"RIFF")


def links(tar):
    link = tarfile.TarInfo(top + "/model.int8.onnx")
    link.type = tarfile.SYMTYPE
    link.linkname = "/etc/passwd"
    tar.addfile(link)
    hard = tarfile.TarInfo(top + "/tokens.txt")
    hard.type = tarfile.LNKTYPE
    hard.linkname = "/etc/hostname"
    tar.addfile(hard)
    member(tar, top + "/README.md", b"readme\n")
    member(tar, "../escaped.txt", b"outside\n")


def no_readme(tar):
    member(tar, top + "/model.int8.onnx", model)
    member(tar, top + "/tokens.txt", b"<blk> 0\n")


write("good.tar.bz2", good)
write("links.tar.bz2", links)
write("no-readme.tar.bz2", no_readme)
data = open(os.path.join(folder, "good.tar.bz2"), "rb").read()
altered = bytearray(data)
altered[len(data) // 2] ^= 0x01
open(os.path.join(folder, "altered.tar.bz2"), "wb").write(bytes(altered))
open(os.path.join(folder, "truncated.tar.bz2"), "wb").write(data[: len(data) // 2])
