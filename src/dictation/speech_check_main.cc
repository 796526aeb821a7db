// orvel-speech-check LIBRARY MODEL_FOLDER: loads the speech model once and
// exits 0 when the library accepted it. The viewer runs it before loading a
// model itself, because the library ends its process on a damaged model.
#include <cstdio>
#include <string>

#include "dictation/sherpa_recognizer.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: orvel-speech-check LIBRARY MODEL_FOLDER\n");
    return 2;
  }
  std::string error;
  const orvel::SherpaApi* api = orvel::load_sherpa_library(argv[1], &error);
  if (!api) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return 1;
  }
  return orvel::create_sherpa_recognizer(*api, argv[2], 1) ? 0 : 1;
}
