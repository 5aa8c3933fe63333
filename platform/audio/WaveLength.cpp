/*
 * Finds the length of a WAV file by an open, set format, status and close sequence in the style of
 * a media device, though only the file's header is read. The state is global and holds one file at
 * a time, so uses must not overlap. OpenMedia comes first: the other steps return quietly while
 * FDeviceID is 0.
 */
#include "WaveLength.h"

#include "WavFile.h"

#include <optional>

uint16_t FDeviceID = 0;
uint32_t MyError = 0;
uint32_t dwFlags = 0;

namespace {

// Result codes and flags in the numbering of the classic media control interface.
constexpr uint32_t kOpenFlags = 0x2202;   // type + element + wait
constexpr uint32_t kSetFlags = 0x0402;    // time format + wait
constexpr uint32_t kStatusFlags = 0x0102; // item + wait
constexpr uint32_t kErrFileNotFound = 275;
constexpr uint32_t kErrInvalidDevice = 257;
constexpr uint32_t kErrUnsupportedItem = 274;

uint16_t g_lastDevice = 0;
std::optional<audio::WavInfo> g_opened;

} // namespace

void OpenMedia(const QString &FileName)
{
    dwFlags = kOpenFlags;
    try {
        g_opened = audio::ReadWavInfo(FileName);
    } catch (const audio::WavFileError &) {
        // Any WavFileError gets this code, also for a damaged file. The exception comes before the
        // assignment, so an earlier opened file stays in place.
        MyError = kErrFileNotFound;
        throw EMyMCIException(QStringLiteral("Open Failed"));
    }
    MyError = 0;
    // Runs from 1 to 65535 and then back to 1, because 65535 % 65535 + 1 is 1; 0 must stay free to
    // mean no device.
    g_lastDevice = uint16_t(g_lastDevice % 0xFFFF + 1);
    FDeviceID = g_lastDevice;
}

void SetMediaTimeFormat()
{
    if (FDeviceID == 0)
        return;
    dwFlags = kSetFlags;
    MyError = g_opened ? 0 : kErrInvalidDevice;
    if (MyError != 0)
        throw EMyMCIException(QStringLiteral("Status Failed"));
}

uint32_t GetMediaStatus(uint32_t StatusItem)
{
    if (FDeviceID == 0)
        return 0;
    dwFlags = kStatusFlags;
    if (!g_opened) {
        MyError = kErrInvalidDevice;
        throw EMyMCIException(QStringLiteral("Status Failed"));
    }
    if (StatusItem == MCI_STATUS_LENGTH) {
        MyError = 0;
        return uint32_t(qMin<qint64>(g_opened->durationMs(), UINT32_MAX));
    }
    if (StatusItem == MCI_STATUS_POSITION) {
        MyError = 0;
        return 0;
    }
    MyError = kErrUnsupportedItem;
    throw EMyMCIException(QStringLiteral("Status Failed"));
}

void CloseMedia()
{
    if (FDeviceID == 0)
        return;
    dwFlags = 0;
    MyError = 0;
    g_opened.reset();
    FDeviceID = 0;
}

int GetWaveLength(const QString &FileName)
{
    OpenMedia(FileName);
    uint32_t length = 0;
    try {
        SetMediaTimeFormat();
        length = GetMediaStatus(MCI_STATUS_LENGTH);
    } catch (...) {
        // The device is not left open behind a failed step.
        const uint32_t error = MyError;
        // CloseMedia resets MyError to 0, so the code saved before it is put back for the caller
        // to read.
        CloseMedia();
        MyError = error;
        throw;
    }
    CloseMedia();
    return int(qMin<uint32_t>(length, INT32_MAX));
}
