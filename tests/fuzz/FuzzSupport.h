#pragma once
// What the fuzz targets share: the Qt application some parsers need, scratch folders on the
// disk for parsers that read files, and the check of a target's property.
#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdint>

namespace fuzz {

// Creates the QGuiApplication (offscreen) once; parsers that use fonts or text documents need it.
void EnsureApplication();

// The input as bytes, copied as a file read would give them (ending with a NUL past the end).
inline QByteArray Bytes(const uint8_t *data, size_t size)
{
    return QByteArray(reinterpret_cast<const char *>(data), qsizetype(size));
}

// A new empty folder for one input; the previous one is deleted first, so every input starts
// clean and the disk does not fill up during a long run.
QString FreshFolder();

// Writes the bytes to the file (aborts when it cannot: the run would test nothing).
void WriteFile(const QString &path, const QByteArray &bytes);

// Reports a broken property and aborts, so that libFuzzer keeps the input as a crash.
[[noreturn]] void Fail(const char *property, const QString &detail = QString());

} // namespace fuzz

#define FUZZ_CHECK(cond, detail)                                                                   \
    do {                                                                                           \
        if (!(cond))                                                                               \
            ::fuzz::Fail(#cond, detail);                                                           \
    } while (0)
