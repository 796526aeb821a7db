// A volume's voxels, in a WebAssembly memory of their own where one can be had, so that the
// colouring kernel (view/colour-kernel.js) can colour a slice where it lies, with no copy.
// The memory is made at its full size and never grown (growing would detach every array over
// it): the kernel's stack and data first, then the voxels, then room for the pixels of the
// largest slice along the volume's axes. Where no such memory can be had (no WebAssembly, a
// volume past the kernel's 2 GiB, no address space left), the voxels are a plain array; so are
// a small volume's, whose slices cost little to copy: a memory of its own takes gigabytes of
// address space in some engines, of which a page has about a terabyte, and the other
// WebAssembly on the page (the decoders) needs some of it too.
(function (core) {
  'use strict';

  // The kernel's stack and data: its whole initial memory, which its build makes them fit in.
  const KERNEL_BYTES = 131072;
  // The largest memory the kernel accepts (2 GiB).
  const MAX_PAGES = 32768;
  const PAGE_BYTES = 65536;
  // From this many voxels (512 x 512 x 64, 32 MiB) a volume gets a memory of its own.
  const OWN_MEMORY_VOXELS = 1 << 24;

  // Voxel array -> { memory, pixelsAt, room }.
  const places = new WeakMap();

  /** Zeroed signed 16-bit voxels for a volume of `dims` (nx, ny, nz); `anySize`: in a memory of their own however few. */
  function volumeVoxels(dims, anySize = false) {
    const [nx, ny, nz] = dims;
    const voxels = nx * ny * nz;
    const room = Math.max(nx * ny, nx * nz, ny * nz);
    const pixelsAt = KERNEL_BYTES + 16 * Math.ceil((2 * voxels) / 16);
    const pages = Math.ceil((pixelsAt + 4 * room) / PAGE_BYTES);
    if (typeof WebAssembly === 'object' && pages <= MAX_PAGES && (anySize || voxels >= OWN_MEMORY_VOXELS)) {
      let memory = null;
      try {
        memory = new WebAssembly.Memory({ initial: pages, maximum: pages });
      } catch (err) {
        // No memory of that size to be had as WebAssembly's: a plain array may still be.
      }
      if (memory) {
        const data = new Int16Array(memory.buffer, KERNEL_BYTES, voxels);
        places.set(data, { memory, pixelsAt, room });
        return data;
      }
    }
    return new Int16Array(voxels);
  }

  /** Where the voxels `data` lie: { memory, pixelsAt, room } (pixels free from byte pixelsAt on, `room` of them), or null. */
  function voxelPlace(data) {
    return places.get(data) || null;
  }

  Object.assign(core, { volumeVoxels, voxelPlace, VOXEL_KERNEL_BYTES: KERNEL_BYTES });
})(globalThis.PexaCore ??= {});
