// Pictures: inserted from a file, a paste, a drop or the viewer, stored
// scaled as data addresses in non-editable blocks, and the small bar that
// sizes, aligns and deletes the picked one.
(function (Orvel) {
  'use strict';

  const T = Orvel.editText;
  const C = Orvel.editCore;
  const B = Orvel.editBlocks;
  const S = C.state;
  const { el, emptyParagraph, insertAfterBlock } = B;

  const PICTURE_UNREADABLE = 'This picture could not be read. Use a JPEG or PNG.';
  const PICTURE_HEADER_BYTES = 512 * 1024;
  const JPEG_QUALITY = 0.88;

  const doc = () => globalThis.document;

  // ---- pictures -------------------------------------------------------

  // The picture's size from its header, or null when it cannot be told. A
  // photograph's metadata (camera details, a colour profile, a preview) can
  // come before the JPEG frame header and fill more than the first bytes
  // read: the rest of the file is read then, never a guessed size taken.
  async function pictureSize(file) {
    const head = new Uint8Array(await file.slice(0, PICTURE_HEADER_BYTES).arrayBuffer());
    const kind = Orvel.picture.sniff(head);
    if (kind !== 'png' && kind !== 'jpeg' && kind !== 'gif') return null;
    const size = Orvel.picture.pixelSize(head);
    if (size || kind !== 'jpeg' || file.size <= head.length) return size;
    return Orvel.picture.pixelSize(new Uint8Array(await file.arrayBuffer()));
  }

  function loadImage(file) {
    return new Promise((resolve, reject) => {
      const url = URL.createObjectURL(file);
      const img = new Image();
      img.onload = () => { URL.revokeObjectURL(url); resolve(img); };
      img.onerror = () => { URL.revokeObjectURL(url); reject(new Error('undecodable')); };
      img.src = url;
    });
  }

  // The picture decoded at its stored size. Where the engine can decode
  // straight to a smaller size it does, so a large photograph never sits in
  // memory at full size.
  async function decodeScaled(file, known) {
    if (known && typeof globalThis.createImageBitmap === 'function') {
      const size = T.storedPictureSize(known.width, known.height);
      try {
        const bitmap = await globalThis.createImageBitmap(file,
          { resizeWidth: size.width, resizeHeight: size.height, resizeQuality: 'high' });
        return { source: bitmap, width: size.width, height: size.height, close: () => bitmap.close() };
      } catch (_) {
        // fall back to the image element
      }
    }
    const img = await loadImage(file);
    const size = T.storedPictureSize(img.naturalWidth, img.naturalHeight);
    return { source: img, width: size.width, height: size.height, close() {} };
  }

  // The picture as a data address at most 1200 pixels wide, or null when it
  // cannot (or must not) be decoded.
  async function encodePicture(file) {
    let known = null;
    try { known = await pictureSize(file); } catch (_) { known = null; }
    if (known && known.width * known.height > T.PICTURE_MAX_DECODE) return null;
    let decoded;
    try { decoded = await decodeScaled(file, known); } catch (_) { return null; }
    if (!decoded.width || !decoded.height) return null;
    const canvas = doc().createElement('canvas');
    canvas.width = decoded.width;
    canvas.height = decoded.height;
    const g = canvas.getContext('2d');
    if (!g) return null;
    g.drawImage(decoded.source, 0, 0, decoded.width, decoded.height);
    decoded.close();
    const jpeg = /jpe?g/i.test(file.type || '');
    const url = jpeg ? canvas.toDataURL('image/jpeg', JPEG_QUALITY) : canvas.toDataURL('image/png');
    return url && url.startsWith('data:image/') ? { url, width: decoded.width } : null;
  }

  // Inserts a picture file; `at` is a range (a drop position) or null.
  async function insertPicture(file, at) {
    if (!file || !/^image\//.test(file.type || '')) return false;
    const picture = await encodePicture(file);
    if (!picture) { globalThis.alert(PICTURE_UNREADABLE); return false; }
    if (at && C.rangeInEditor(at)) {
      S.ed.focus({ preventScroll: true });
      C.setRange(at);
    } else {
      C.focusEd();
    }
    C.record();
    const img = el('img', { src: picture.url, alt: '', style: 'width:' + T.shownPictureWidth(picture.width) + 'pt' });
    const block = el('div', { class: 'keep', contenteditable: 'false', style: 'text-align:left' }, [img]);
    const p = emptyParagraph();
    insertAfterBlock([block, p]);
    C.caretInto(p);
    C.markChanged();
    return true;
  }

  // ---- picture bar --------------------------------------------------------

  let picked = null;
  let bar = null;

  function makeBar() {
    bar = el('div', { id: 'picBar', hidden: '' });
    const buttons = [
      ['A−', 'Smaller', () => resizePicked(-1)], ['A+', 'Bigger', () => resizePicked(+1)], null,
      ['⇤', 'Left', () => alignPicked('left')], ['↔', 'Centre', () => alignPicked('center')],
      ['⇥', 'Right', () => alignPicked('right')], null, ['✕', 'Delete picture', () => deletePicked()],
    ];
    for (const b of buttons) {
      if (!b) { bar.appendChild(el('span', { class: 'div' })); continue; }
      const button = el('button', { type: 'button', title: b[1], 'aria-label': b[1] }, [b[0]]);
      button.addEventListener('mousedown', (e) => e.preventDefault());
      button.addEventListener('click', b[2]);
      bar.appendChild(button);
    }
    doc().body.appendChild(bar);
    globalThis.addEventListener('scroll', placeBar, true);
    globalThis.addEventListener('resize', placeBar);
  }

  function placeBar() {
    if (!bar) return;
    if (!picked || !picked.isConnected) { bar.hidden = true; return; }
    bar.hidden = false;
    const box = picked.getBoundingClientRect();
    const height = bar.offsetHeight || 32;
    let top = box.top - 38;
    if (top < 70) top = box.bottom + 6;
    top = Math.max(4, top);
    const width = bar.offsetWidth || 200;
    const left = Math.max(4, Math.min(box.left, globalThis.innerWidth - width - 4));
    bar.style.top = top + 'px';
    bar.style.left = left + 'px';
    void height;
  }

  function pick(block) {
    for (const other of S.ed.querySelectorAll('.keep.picked')) if (other !== block) other.classList.remove('picked');
    picked = block || null;
    if (picked) picked.classList.add('picked');
    placeBar();
  }

  function onEditorClick(e) {
    const block = e.target && e.target.closest ? e.target.closest('.keep') : null;
    pick(block && C.inEditor(block) && block.querySelector('img') ? block : null);
  }

  function changePicked(change) {
    if (!picked || !picked.isConnected) return;
    C.record();
    change(picked);
    C.markChanged();
    placeBar();
  }

  function alignPicked(align) { changePicked((b) => { b.style.textAlign = align; }); }

  function resizePicked(direction) {
    changePicked((b) => {
      for (const img of b.querySelectorAll('img')) {
        let width = parseFloat(img.style.width);
        if (!(/pt\s*$/.test(img.style.width) && width > 0)) {
          const drawn = img.getBoundingClientRect().width;
          width = drawn > 0 ? drawn * 0.75 : 120;
        }
        img.style.width = T.stepPictureWidth(width, direction) + 'pt';
        img.style.removeProperty('height');
      }
    });
  }

  function deletePicked() {
    if (!picked || !picked.isConnected) return false;
    C.record();
    const next = picked.nextElementSibling;
    picked.remove();
    picked = null;
    placeBar();
    if (next) C.caretInto(next);
    C.markChanged();
    return true;
  }

  Orvel.editPictures = {
    insertPicture, encodePicture, makeBar, pick, onEditorClick, deletePicked,
    get picked() { return picked && picked.isConnected ? picked : null; },
  };
})(globalThis.Orvel ??= {});
