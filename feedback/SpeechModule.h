#pragma once
// The interface of the recogniser module (liborvik_speech.so, pocketsphinx): one C function
// returns it. Plain virtual functions and standard types only; nothing is thrown across it.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace feedback::speech {

inline constexpr const char *kEntryPoint = "orvik_speech_module";

struct RecognisedWord {
    std::string text;  // lower case, without a pronunciation variant's "(2)"
    int startMs = 0;   // from the start of the samples given
    int endMs = 0;
};

struct Recognition {
    bool ok = false;
    std::string error; // why not, when !ok
    std::vector<RecognisedWord> words;
};

// What to recognise with: the acoustic model's folder, and either a language model and a
// dictionary of our own (the task's text) or, when both are empty, the model's general ones.
struct Models {
    std::string acousticModel;
    std::string languageModel; // ARPA text or the model's binary
    std::string dictionary;
};

class Recogniser {
public:
    virtual ~Recogniser() = default;
    // Recognises 16 kHz mono 16-bit samples, one utterance per stretch [begin, end) (in samples),
    // with word times counted from the start of `samples`. Safe to call from any one thread at a
    // time per call (each call has a decoder of its own).
    virtual Recognition Recognise(const Models &models, const int16_t *samples, std::size_t count,
                                  const std::vector<std::pair<std::size_t, std::size_t>> &stretches) = 0;
};

} // namespace feedback::speech
