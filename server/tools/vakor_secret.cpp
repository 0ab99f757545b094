// vakor-secret encrypt|decrypt: turns a text on standard input into its stored-secret form, or
// back, with the installation's cipher key (VAKOR_CIPHER_KEY and VAKOR_CIPHER_IV, or
// Config/vakor_cipher.key beside the program or in the directory given by --dir).
#include <cstdio>
#include <iostream>
#include <iterator>
#include <string>

#include "server/config/cipher.h"
#include "server/config/cipher_key.h"
#include "server/core/strings.h"

namespace {

constexpr int kExitUsage = 2;

int usage() {
    std::fputs("usage: vakor-secret encrypt|decrypt [--dir INSTALLATION_DIR] < text\n", stderr);
    return kExitUsage;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2 && argc != 4) return usage();
    std::string command = argv[1];
    if (command != "encrypt" && command != "decrypt") return usage();
    std::string dir = ".";
    if (argc == 4) {
        if (std::string(argv[2]) != "--dir") return usage();
        dir = argv[3];
    }
    auto key = vakor::config::loadCipherKey(dir);
    if (!key) {
        std::fprintf(stderr, "vakor-secret: %s\n", key.error().message.c_str());
        return 1;
    }
    std::string input((std::istreambuf_iterator<char>(std::cin)), std::istreambuf_iterator<char>());
    // A trailing line break from `echo` or a terminal is not part of the secret.
    while (!input.empty() && (input.back() == '\n' || input.back() == '\r')) input.pop_back();
    auto output = command == "encrypt" ? vakor::config::encryptWith(*key, input)
                                       : vakor::config::decryptWith(*key, vakor::trim(input));
    if (!output) {
        std::fprintf(stderr, "vakor-secret: %s\n", output.error().message.c_str());
        return 1;
    }
    std::cout << *output << "\n";
    return 0;
}
