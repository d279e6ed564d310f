#pragma once

namespace talvik2d {

// The buffer-object steps vertex and index buffers share. Main thread only.
namespace GLBufferUpload {

// Generates a buffer on the target with size bytes of storage and no data, and unbinds the target.
unsigned int allocate(unsigned int target, long long size, unsigned int usage);
// Writes count elements from begin on, cut at the element number; false without data or elements.
bool update(unsigned int target, unsigned int buffer, int elementSize, int elementNumber, const void* data, int count,
            int begin);
// True when buffers can be mapped for writing (GL_OES_mapbuffer).
bool canMap();
// The buffer's whole storage for writing, or null when it cannot be mapped; the target is left unbound.
void* map(unsigned int target, unsigned int buffer);
// Ends the mapping; false when GL lost what was written through it.
bool unmap(unsigned int target, unsigned int buffer);
// Deletes the buffer when GL knows it, and zeroes the name.
void release(unsigned int* buffer);

} // namespace GLBufferUpload
} // namespace talvik2d
