#pragma once
// The commands of orvik-check: each takes its arguments and prints one JSON value on stdout
// (an object; for "class" an array of one object per student).
#include "Errors.h"

#include <QStringList>

#include <functional>
#include <vector>

namespace checker {

// A failure that ends the program with exit status 2 and its message on stderr (a missing or
// unreadable file, an archive that is not a variant, a WAV that is not an answer).
class CheckError : public OrvikError {
public:
    using OrvikError::OrvikError;
};

struct Command {
    const char *name;
    const char *usage; // the arguments, for the usage line
    int arguments;     // how many it takes
    std::function<QByteArray(const QStringList &)> run; // the JSON to print; CheckError on bad input
};

// Every command; another one is one more entry here.
const std::vector<Command> &Commands();

} // namespace checker
