// The image header record: the flat summary of one image file that every later
// stage reads instead of the data set, and the palette tables of PALETTE COLOR
// images.
(function (core) {
  'use strict';

  const T = {
    rows: 0x00280010, cols: 0x00280011, frames: 0x00280008,
    iop: 0x00200037, ipp: 0x00200032,
    studyUID: 0x0020000d, frameUID: 0x00200052, seriesUID: 0x0020000e, sopUID: 0x00080018,
    seriesNumber: 0x00200011, seriesDesc: 0x0008103e, modality: 0x00080060,
    spp: 0x00280002, photometric: 0x00280004,
    pixelSpacing: 0x00280030, imagerPixelSpacing: 0x00181164,
    thick: 0x00180050, frameTime: 0x00181063,
    instNum: 0x00200013, acqNum: 0x00200012, tempPos: 0x00200100,
    bitsStored: 0x00280101, bitsAlloc: 0x00280100, pixRep: 0x00280103,
    slope: 0x00281053, intercept: 0x00281052, ww: 0x00281051, wc: 0x00281050,
    planar: 0x00280006,
    patName: 0x00100010, patID: 0x00100020, patAge: 0x00101010, patSex: 0x00100040, patBirth: 0x00100030,
    studyDesc: 0x00081030, studyDate: 0x00080020, bodyPart: 0x00180015,
    // PET
    units: 0x00541001, decay: 0x00541102, weight: 0x00101030, height: 0x00101020,
    serDate: 0x00080021, serTime: 0x00080031, acqDate: 0x00080022, acqTime: 0x00080032,
    studyTime: 0x00080030, radiopharmaceuticalInfo: 0x00540016,
    dose: 0x00181074, half: 0x00181075, start: 0x00181072, startDT: 0x00181078, tracer: 0x00180031,
    philipsSuv: 0x70531000,
    // functional groups
    sharedGroups: 0x52009229, perFrameGroups: 0x52009230,
    pixelMeasures: 0x00289110, planeOrientation: 0x00209116, planePosition: 0x00209113,
    pixelValueTransform: 0x00289145, frameVoiLut: 0x00289132, frameContent: 0x00209111,
    temporalIndex: 0x00209128, inStackPosition: 0x00209057,
  };

  const PALETTE_DESCRIPTORS = [0x00281101, 0x00281102, 0x00281103];
  const PALETTE_DATA = [0x00281201, 0x00281202, 0x00281203];
  const FULL_PALETTE_ENTRIES = 65536;

  function first(list) { return list ? list[0] : null; }

  function readPet(ds) {
    const drug = ds.seq(T.radiopharmaceuticalInfo)[0];
    return {
      units: ds.str(T.units).toUpperCase(),
      decay: ds.str(T.decay).toUpperCase(),
      weight: ds.num(T.weight),
      height: ds.num(T.height),
      serDate: ds.str(T.serDate),
      serTime: ds.str(T.serTime),
      acqDate: ds.str(T.acqDate),
      acqTime: ds.str(T.acqTime),
      studyTime: ds.str(T.studyTime),
      dose: drug ? drug.num(T.dose) : null,
      half: drug ? drug.num(T.half) : null,
      start: drug ? drug.str(T.start) : '',
      startDT: drug ? drug.str(T.startDT) : '',
      tracer: drug ? drug.str(T.tracer) : '',
      philipsSuv: ds.num(T.philipsSuv),
    };
  }

  // Functional-group lookup: the element inside the first item of `seqTag` of
  // the frame's own item, else of the shared item.
  function groupLookup(shared, frameItems) {
    return (k, seqTag, tag) => {
      const own = frameItems[k] && frameItems[k].seq(seqTag)[0];
      const v = own ? own.nums(tag) : null;
      if (v) return v;
      const common = shared && shared.seq(seqTag)[0];
      return common ? common.nums(tag) : null;
    };
  }

  function frameContentNumber(frameItem, tag) {
    const content = frameItem && frameItem.seq(T.frameContent)[0];
    return content ? content.num(tag, 0) : 0;
  }

  function applyFunctionalGroups(ds, h) {
    if (!ds.has(T.sharedGroups) && !ds.has(T.perFrameGroups)) return;
    const shared = ds.seq(T.sharedGroups)[0] || null;
    const frameItems = ds.seq(T.perFrameGroups);
    const lookup = groupLookup(shared, frameItems);

    if (!h.ps) h.ps = lookup(0, T.pixelMeasures, T.pixelSpacing);
    if (!h.thick) h.thick = first(lookup(0, T.pixelMeasures, T.thick)) ?? h.thick;
    if (!h.iop) h.iop = lookup(0, T.planeOrientation, T.iop);
    if (h.ww === null) h.ww = first(lookup(0, T.frameVoiLut, T.ww));
    if (h.wc === null) h.wc = first(lookup(0, T.frameVoiLut, T.wc));

    if (frameItems.length >= h.frames) {
      const perFrame = new Array(h.frames);
      for (let k = 0; k < h.frames; k++) {
        perFrame[k] = {
          ipp: lookup(k, T.planePosition, T.ipp),
          iop: lookup(k, T.planeOrientation, T.iop),
          slope: first(lookup(k, T.pixelValueTransform, T.slope)),
          intercept: first(lookup(k, T.pixelValueTransform, T.intercept)),
          temporal: frameContentNumber(frameItems[k], T.temporalIndex),
          stack: frameContentNumber(frameItems[k], T.inStackPosition),
        };
      }
      h.perFrame = perFrame;
    } else {
      if (h.slope === null) h.slope = first(lookup(0, T.pixelValueTransform, T.slope));
      if (h.intercept === null) h.intercept = first(lookup(0, T.pixelValueTransform, T.intercept));
    }
  }

  // Returns the ImageHeader of a top-level data set; never throws for absent elements.
  function readImageHeader(ds) {
    const frames = Math.round(ds.num(T.frames, 1));
    const bitsAlloc = ds.num(T.bitsAlloc, 16);
    const h = {
      rows: ds.num(T.rows, 0),
      cols: ds.num(T.cols, 0),
      frames: frames >= 1 ? frames : 1,
      iop: ds.nums(T.iop),
      ipp: ds.nums(T.ipp),
      studyUID: ds.str(T.studyUID),
      frameUID: ds.str(T.frameUID),
      seriesUID: ds.str(T.seriesUID),
      sopUID: ds.str(T.sopUID),
      seriesNumber: ds.num(T.seriesNumber, 0),
      seriesDesc: ds.str(T.seriesDesc),
      modality: ds.str(T.modality).toUpperCase() || 'OT',
      spp: ds.num(T.spp, 1) || 1,
      photometric: ds.str(T.photometric).toUpperCase(),
      ps: ds.nums(T.pixelSpacing) || ds.nums(T.imagerPixelSpacing),
      thick: ds.num(T.thick),
      frameTime: ds.num(T.frameTime),
      instNum: ds.num(T.instNum, 0),
      acqNum: ds.num(T.acqNum, 0),
      tempPos: ds.num(T.tempPos, 0),
      bitsStored: ds.num(T.bitsStored, 0) || bitsAlloc,
      bitsAlloc,
      pixRep: ds.num(T.pixRep, 0),
      slope: ds.num(T.slope),
      intercept: ds.num(T.intercept),
      ww: ds.num(T.ww),
      wc: ds.num(T.wc),
      planar: ds.num(T.planar, 0),
      patName: core.personNameText(ds.str(T.patName)),
      patNameRaw: ds.str(T.patName),
      patID: ds.str(T.patID),
      patAge: ds.str(T.patAge),
      patSex: ds.str(T.patSex),
      patBirth: ds.str(T.patBirth),
      studyDesc: ds.str(T.studyDesc),
      studyDate: ds.str(T.studyDate),
      studyTime: ds.str(T.studyTime),
      perFrame: null,
      bodyPart: ds.str(T.bodyPart),
    };
    if (h.modality === 'PT') h.pet = readPet(ds);
    applyFunctionalGroups(ds, h);
    return h;
  }

  // An encapsulated frame is at least one item: its 8-byte header.
  const ITEM_HEADER_BYTES = 8;

  /**
   * How many frames the pixel data of a parsed file can hold, whatever its header declares:
   * native frames whose every byte lies in the value and in the file (`total`: the file's
   * bytes, counted as the parsed buffer counts them), or for an encapsulated value one
   * frame per fragment found, and when the read stopped short one per 8 bytes left.
   */
  function framesHeld(T, parsed, total) {
    const pixel = parsed && parsed.pixel;
    if (!pixel) return 0;
    if (Array.isArray(pixel.frags)) {
      const seen = pixel.frags.length;
      if (!pixel.short) return seen;
      const walked = parsed.ds && parsed.ds.buf ? parsed.ds.buf.byteLength : 0;
      return seen + Math.floor(Math.max(0, total - walked) / ITEM_HEADER_BYTES);
    }
    const pixels = T.rows * T.cols;
    // 4:2:2 colour stores two bytes per pixel whatever its samples per pixel say.
    const perPixel = T.photometric === 'YBR_FULL_422' ? 2 * (T.bitsAlloc / 8) : T.spp * (T.bitsAlloc / 8);
    // Every frame takes a byte at least, whatever its header makes of its size.
    const frameBytes = Math.max(1, Math.ceil(pixels * perPixel) || 0);
    const available = Math.max(0, Math.min(pixel.len, total - pixel.off));
    return Math.floor(available / frameBytes);
  }

  function readPaletteChannel(ds, descriptorTag, dataTag) {
    const desc = ds.nums(descriptorTag);
    const data = ds.raw(dataTag);
    if (!desc || !data) return null;
    const entries = desc[0] === 0 ? FULL_PALETTE_ENTRIES : desc[0];
    const bits = desc[2];
    const out = new Uint8Array(entries);
    if (data.length >= 2 * entries) {
      const view = new DataView(data.buffer, data.byteOffset, data.byteLength);
      let largest = 0;
      for (let i = 0; i < entries; i++) largest = Math.max(largest, view.getUint16(2 * i, ds.le));
      // Some writers put 8-bit values into 16-bit words; those stay unshifted.
      const shift = bits === 8 || largest < 256 ? 0 : 8;
      for (let i = 0; i < entries; i++) out[i] = view.getUint16(2 * i, ds.le) >> shift;
    } else {
      out.set(data.subarray(0, entries));
    }
    return { first: Math.trunc(desc[1] ?? 0), out };
  }

  // Returns the red, green and blue palette tables, or null when any is incomplete.
  function readPalette(ds) {
    const channels = [];
    for (let c = 0; c < 3; c++) {
      const ch = readPaletteChannel(ds, PALETTE_DESCRIPTORS[c], PALETTE_DATA[c]);
      if (!ch) return null;
      channels.push(ch);
    }
    return { r: channels[0], g: channels[1], b: channels[2] };
  }

  Object.assign(core, { readImageHeader, readPalette, framesHeld });
})(globalThis.PexaCore ??= {});
