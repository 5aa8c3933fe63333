#pragma once
// Length of a WAV file through four small media routines, each raising EMyMCIException when
// its step fails ("Open Failed", "Status Failed", "Close Failed").
#include "Errors.h"

#include <QString>
#include <cstdint>

class EMyMCIException : public OrvikError {
public:
    using OrvikError::OrvikError;
};

// Status item of the length, in the current time format (milliseconds).
constexpr uint32_t MCI_STATUS_LENGTH = 1;
constexpr uint32_t MCI_STATUS_POSITION = 2;

// State of the routines: the device of the file opened by OpenMedia (0 = none), the result of the
// last step (0 = success) and the flags it was sent with.
extern uint16_t FDeviceID;
extern uint32_t MyError;
extern uint32_t dwFlags;

void OpenMedia(const QString &FileName);
void SetMediaTimeFormat();
uint32_t GetMediaStatus(uint32_t StatusItem);
void CloseMedia();

// Length of a WAV file in milliseconds. Raises EMyMCIException ("Open Failed" for a missing or
// unreadable file).
int GetWaveLength(const QString &FileName);
