// The film's fixed tables: paper sizes, the layouts offered, the film CT windows, and
// the layout that fits a number of images.
(function (film) {
  'use strict';

  // Width and height in inches, portrait.
  const PAPER = {
    'A4': [8.27, 11.69], 'A3': [11.69, 16.54], 'Letter': [8.5, 11], 'Legal': [8.5, 14],
    '8x10 in': [8, 10], '10x12 in': [10, 12], '11x14 in': [11, 14], '14x17 in': [14, 17],
  };

  // Layouts offered by the picker, [columns, rows].
  const PICK = [[1, 1], [1, 2], [2, 1], [2, 2], [2, 3], [3, 2], [3, 3], [3, 4], [4, 4], [4, 5], [5, 6]];

  // Film CT windows: [width, centre] in HU, and their names.
  const WIN = {
    brain: [80, 40], sub: [200, 75], bone: [2000, 500], sinus: [2500, 400], tbone: [4000, 700],
    lung: [1500, -600], med: [350, 50], abd: [400, 50], kub: [400, 40], stone: [1500, 350],
    pe: [700, 100], cta: [700, 200], spine: [400, 50], soft: [400, 40],
  };
  const WNAME = {
    brain: 'Brain 80/40', sub: 'Subdural 200/75', bone: 'Bone 2000/500', sinus: 'Sinus 2500/400',
    tbone: 'Temporal 4000/700', lung: 'Lung 1500/\u2212600', med: 'Mediastinum 350/50', abd: 'Abdomen 400/50',
    kub: 'KUB 400/40', stone: 'Stone 1500/350', pe: 'PE 700/100', cta: 'Angio 700/200',
    spine: 'Soft tissue 400/50', soft: 'Soft tissue 400/40',
  };

  // [up to this many images, columns, rows]; above the last row 4 x 5.
  const FIT = [[1, 1, 1], [2, 1, 2], [4, 2, 2], [6, 2, 3], [9, 3, 3], [12, 3, 4], [16, 4, 4], [20, 4, 5], [24, 4, 6], [30, 5, 6]];

  /** The layout [columns, rows] for n images; landscape swaps it. */
  function fitLay(n, land) {
    const row = FIT.find((r) => r[0] >= n);
    const lay = row ? [row[1], row[2]] : [4, 5];
    return land ? [lay[1], lay[0]] : lay;
  }

  /** The paper's [width, height] in inches after orientation; unknown names are A4. */
  function paperInches(paper, land) {
    const p = PAPER[paper] || PAPER.A4;
    return land ? [p[1], p[0]] : [p[0], p[1]];
  }

  Object.assign(film, { PAPER, PICK, WIN, WNAME, fitLay, paperInches });
})(globalThis.PexaFilm ??= {});
