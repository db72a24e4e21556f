#pragma once
// Bytes that look like code, for the files the tests load and the images
// they program, and those bytes as an Intel HEX file.

#include <QByteArray>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace testsupport {

// A fixed pseudo-random sequence: the same size and seed give the same bytes.
std::vector<std::uint8_t> test_image(std::size_t size, unsigned seed = 1);

// `bytes` as an Intel HEX file from `address` on: data records of 16 bytes,
// an extended linear address record wherever the upper 16 bits change, and
// the end record.
QByteArray intel_hex(const std::vector<std::uint8_t>& bytes, std::uint32_t address = 0);

}  // namespace testsupport
