#pragma once

namespace talvik2d {

// The 6-bit value of a standard base64 alphabet character, -1 for any other byte.
int base64Sextet(unsigned char c);

// Decodes standard base64 into a malloc'd buffer (caller frees). Bytes outside the alphabet are skipped and
// an equals sign ends the text. Returns the decoded length; 0 with *out null on an error or when nothing
// was decoded.
int base64Decode(const unsigned char* in, unsigned int inLength, unsigned char** out);

// Decodes into the caller's buffer, which holds at least inputLength * 3 / 4 + 1 bytes. Returns 0, or 1
// when the text ends on a group of one character; *outputLength receives the bytes written either way.
int _base64Decode(const unsigned char* input, unsigned int inputLength, unsigned char* output,
                  unsigned int* outputLength);

} // namespace talvik2d
