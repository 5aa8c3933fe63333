#pragma once
// A registry of our own: one JSON file per hive in a folder (ORVIK_REGISTRY_DIR, default
// $XDG_CONFIG_HOME/OrvikRegistry). Keys and value names are matched without regard to case;
// every call loads the hive, does its work and writes the file back atomically. Windows: the
// system's registry (Registry_win.cpp). Text is UTF-8; key paths use backslashes.
#include <optional>
#include <string>
#include <vector>

namespace registry {

enum class Hive { LocalMachine, CurrentUser, Users, CurrentConfig, ClassesRoot };

enum class ValueType { String, ExpandString, Other };

struct Value {
    ValueType type = ValueType::String;
    std::string data;
};

// Reports of hive files found damaged since the last call (each names the parse error and
// where the damaged file was kept); the callers show them to the user. A damaged hive is
// never overwritten: it is moved aside and the call goes on with an empty hive.
// (Windows: none.)
std::vector<std::string> TakeNotices();

// Folder that holds the hive files (UTF-8; Windows: empty).
std::string StoreFolder();

// Opens key `path` below the hive; with create, missing keys on the way are made.
// Returns false when the key does not exist (and create is false) or the store cannot be written.
bool OpenKey(Hive hive, const std::string &path, bool create);
bool KeyExists(Hive hive, const std::string &path);
std::optional<Value> ReadValue(Hive hive, const std::string &path, const std::string &name);
// Writes a string value into an existing or new key. False when the store cannot be written.
bool WriteValue(Hive hive, const std::string &path, const std::string &name, const Value &value);
// Deletes the key with all its sub-keys and values. False when it did not exist or on failure.
bool DeleteKeyTree(Hive hive, const std::string &path);

} // namespace registry
