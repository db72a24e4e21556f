#include "support/test_image.h"

#include <random>

namespace testsupport {

std::vector<std::uint8_t> test_image(std::size_t size, unsigned seed) {
    std::mt19937 random(seed);
    std::vector<std::uint8_t> bytes(size);
    for (auto& b : bytes) b = static_cast<std::uint8_t>(random() & 0xFF);
    return bytes;
}

}  // namespace testsupport
