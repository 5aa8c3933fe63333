#!/usr/bin/env python3
"""Writes the seed inputs of the fuzz targets (tests/fuzz/corpus/<target>/seed-*) from the
built-in variant's sources and the cases of the test tables. Inputs found by fuzzing (crashes
mended) are added by hand beside them and are not touched here."""
import io
import os
import struct
import zipfile

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.normpath(os.path.join(HERE, "..", ".."))
VARIANT = os.path.join(ROOT, "resources", "variant")


def put(target, name, data):
    folder = os.path.join(HERE, "corpus", target)
    os.makedirs(folder, exist_ok=True)
    if isinstance(data, str):
        data = data.encode("utf-8")
    with open(os.path.join(folder, "seed-" + name), "wb") as f:
        f.write(data)


def read(path):
    with open(path, "rb") as f:
        return f.read()


# "VariantText.xml" as the build makes it (Windows-1251, CR LF) and short forms of it.
variant_text = read(os.path.join(VARIANT, "VariantText.txt")).decode("utf-8")
variant_bytes = variant_text.replace("\n", "\r\n").encode("cp1251")
put("variant_text", "builtin.xml", variant_bytes)
put("variant_text", "builtin-lf.xml", variant_text.encode("cp1251"))
short = ["h1", "h2", "h3", "h4", "h5", "Task one", "<EndTask", "skip", "Text", "<EndText", "s1", "s2",
         "s3", "Задание 2", "<EndTask", "s1", "s2", "Task three", "<EndTask", "skip", "Why?", "",
         "How often?", "<EndQuestions"]
put("variant_text", "short.xml", "\n".join(short).encode("cp1251") + b"\n")
put("variant_text", "cut.xml", "\n".join(short[:12]).encode("cp1251"))
put("variant_text", "markers-case.xml", b"h\n" * 5 + b"<endtask \n<ENDTASK\n<EndText\n<EndQuestions ")

# Tapescripts: the built-in one and the groups the reader knows.
rtf = read(os.path.join(VARIANT, "Taskscript.rtf"))
put("rtf", "builtin.rtf", rtf)
put("rtf", "features.rtf", rb"{\rtf1\ansi\ansicpg1251\deff0{\fonttbl{\f0\fcharset204 Arial;}{\f1\fcharset0 Times;}}"
    rb"{\*\generator x}{\info{\title t}}\f0\fs24 \b bold\b0 \i it\i0 \ul u\ulnone\par "
    rb"\'c4\'e0 \u1078? \f1\'e9\line{\fs40 big}\tab x\par\pard\plain end}")
put("rtf", "plain.txt", b"Not rich text at all\r\nsecond line")
put("rtf", "unclosed.rtf", rb"{\rtf1{{{\b x\'4")

# INI: section, key and value lines, then the file as it stands.
ini_files = [
    b"",
    b"[options]\r\nMusic=2\r\nProxyCon=True\r\n",
    b"[s]\r\nk=\"q \"\r\n",
    b"[s]\r\nk= 'x y' \r\n",
    b"\xef\xbb\xbf[s]\r\nname=\xc3\xa9\r\n",
    b"\xef\xbb\xbf[s]\nk=1\n",
    b"\xff\xfe[\x00s\x00]\x00\r\x00\n\x00k\x00=\x001\x00\r\x00\n\x00",
    b"[s]\nA=1\r\nB=\x98\xff x \n;\x01 comment\r\n[t]\nC=3",
    b"[s]\r\nA=1",
    b"[S]\r\n\r\n  k  =  old  \r\n\r\n[s]\r\nk=second\r\n",
]
writes = [("options", "Music", "2"), ("s", "k", "ж"), ("s", "B", "\"x\""), ("Раздел", "Вариант 1", "Вариант первый, ё")]
for i, content in enumerate(ini_files):
    sect, key, value = writes[i % len(writes)]
    head = "\n".join([sect, key, value]).encode("cp1251") + b"\n"
    put("ini", "%02d.txt" % i, head + content)

# Archives: the built-in variant's text members with small stand-ins for its sounds, and the
# names, methods and damage of the archive tests.
def make_zip(members, method=zipfile.ZIP_DEFLATED):
    out = io.BytesIO()
    with zipfile.ZipFile(out, "w", method) as z:
        for name, data in members:
            info = zipfile.ZipInfo(name, date_time=(2024, 1, 1, 0, 0, 0))
            info.compress_type = method
            z.writestr(info, data)
    return out.getvalue()

variant_members = [("VariantText.xml", variant_bytes), ("Taskscript.rtf", rtf)] + \
    [("%d.mp3" % n, b"ID3" + bytes([n]) * 16) for n in range(1, 9)]
put("archive", "variant.zip", make_zip(variant_members))
put("archive", "stored.zip", make_zip([("1.mp3", b"intact"), ("2.mp3", b"payload")], zipfile.ZIP_STORED))
put("archive", "folders.zip", make_zip([("1.mp3", b"new"), ("sub/dir/VariantText.xml", b"text"), ("sub/", b"")]))
for i, name in enumerate(["../x", "/etc/x", "a\\..\\b", "..", "sub/../../x", "\\x", "C:x"]):
    put("archive", "hostile-%d.zip" % i, make_zip([("1.mp3", b"fine"), (name, b"evil")]))
put("archive", "many.zip", make_zip([("%d.bin" % n, b"x") for n in range(25)]))
bad_crc = bytearray(make_zip([("1.mp3", b"intact"), ("2.mp3", b"damaged payload")], zipfile.ZIP_STORED))
at = bad_crc.find(b"damaged payload")
bad_crc[at] ^= 0xFF
put("archive", "bad-crc.zip", bytes(bad_crc))
put("archive", "truncated.zip", make_zip(variant_members[:2])[:700])
put("archive", "not-a-zip.txt", b"This is plain text, not an archive.\n")

# Pack lists: the stand-in server's answers and the list table's cases.
for i, answer in enumerate(["<list>0,</list>", "<list>,</list>", "ok<list>3,12,</list>", "<list>3,12</list>",
                            "<list>3,12,", "<list>3,,12,</list>", "<list>07,7,</list>",
                            "<list>1,</list>2,</list>", "<list>../x,3,</list>", "<list>3a,4,</list>",
                            "<list>\u0661\u0662,+4,-5, 6,1234567890123456789,123456789012345678,</list>",
                            "<html>not found</html>"]):
    put("pack_list", "%02d.txt" % i, answer)

# Update lists: the stand-in server's answer and the list table's cases.
for i, content in enumerate([b"OrvikOGE\r\n12\r\nmore\r\n", b"x\n15", b"x\n+13\n", b"x\n-2147483648\n",
                             b"x\n2147483648\n", b"x\n0011\r\n", b"x\r12\r", b"x\n1\x002\n", b"OrvikOGE"]):
    put("update_list", "%02d.txt" % i, content)

# WAV headers: the answer format, other PCM shapes, odd chunks, and files that are not WAV.
def wav(channels=1, rate=22050, bits=16, samples=b"\x00\x01" * 8, fmt_extra=b"", chunks=b"",
        fmt_tag=1, data_size=None):
    block = channels * bits // 8
    fmt = struct.pack("<HHIIHH", fmt_tag, channels, rate, rate * block, block, bits) + fmt_extra
    size = len(samples) if data_size is None else data_size
    body = b"WAVE" + chunks + b"fmt " + struct.pack("<I", len(fmt)) + fmt + b"data" + struct.pack("<I", size) + samples
    return b"RIFF" + struct.pack("<I", len(body)) + body

put("wav_header", "answer.wav", wav())
put("wav_header", "stereo8.wav", wav(channels=2, rate=8000, bits=8, samples=b"\x80" * 10))
put("wav_header", "list-chunk.wav", wav(chunks=b"LIST" + struct.pack("<I", 5) + b"INFOx\x00"))
put("wav_header", "fmt-extension.wav", wav(fmt_extra=b"\x00\x00"))
put("wav_header", "size-past-end.wav", wav(data_size=0x7FFFFFF0))
put("wav_header", "float.wav", wav(fmt_tag=3, bits=32))
put("wav_header", "header-only.wav", wav(samples=b"")[:40])
put("wav_header", "not-wav.txt", b"RIFX....WAVEfmt ")

# Registry hives: as the installation writes them, and damaged ones.
put("registry", "installed.json", """{
    "keys": {
        "Software": {
            "keys": {
                "Orvik": {
                    "keys": {
                        "OGE": {
                            "values": {
                                "Path": {"data": "C:\\\\Program Files\\\\OrvikOGE", "type": "string"},
                                "Version": {"data": "%SystemRoot%", "type": "expand"}
                            }
                        }
                    }
                }
            }
        }
    }
}
""")
put("registry", "empty.json", "{}")
put("registry", "not-json.json", "{\"keys\": {\"Software\": ")
put("registry", "bad-keys.json", "{\"keys\": [1, 2]}")
put("registry", "bad-values.json", "{\"keys\": {\"Software\": {\"values\": {\"a\": 1}}}}")
put("registry", "array.json", "[{\"keys\": {}}]")

# Stored secrets: Base64 of several shapes, and the earlier plain form.
for i, stored in enumerate([b"", b"cGFzc3dvcmQ=", b"cGFzc3dvcmQ", b"AQID", b"not base64!", b"YQ==\n",
                            b"AbCdEfGhIjKlMnOpQrStUvWxYz0123456789+/AbCdEfGhIjKlMnOpQrStUvWxYz01==",
                            "пароль".encode("utf-8")]):
    put("stored_secret", "%02d.txt" % i, stored)

# Settings files with the proxy and vendor keys.
settings = [
    "[options]\r\nProxyCon=True\r\nProxyIP=10.0.0.1\r\nProxyPort=8080\r\nProxyAuth=True\r\n"
    "ProxyLogin=user\r\nProxyPassword=cGFzc3dvcmQ=\r\n",
    "[options]\r\nProxyCon=True\r\nProxyIP=\r\nProxyPort=abc\r\n",
    "[install]\r\nVendorHost=127.0.0.1:8443\r\nCAFile=/tmp/ca.pem\r\nSiteUrl=https://127.0.0.1:8443/\r\n"
    "SupportMail=support@example.org\r\nRegLogin=demo\r\n",
    "[install]\r\nVendorHost=evil.example/path?x\r\nSiteUrl=file:///etc/passwd\r\nSupportMail=  \r\n",
    "[install]\r\nSiteUrl=\"https://www.example.org/a b\"\r\nSupportMail=a\x01b\r\n",
]
for i, text in enumerate(settings):
    put("net_settings", "%02d.ini" % i, text)
