#pragma once
// Bytes that look like code, for the files the tests load and the images
// they program.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace testsupport {

// A fixed pseudo-random sequence: the same size and seed give the same bytes.
std::vector<std::uint8_t> test_image(std::size_t size, unsigned seed = 1);

}  // namespace testsupport
