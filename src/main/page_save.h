#pragma once
// Saving a window's unsaved report before the window goes (its close
// button, File > Exit, a termination request).

namespace orvel {

// The longest the host waits for a page's save. A save takes milliseconds;
// a page that has not answered by then is hung and must not keep the
// window (or a logout) waiting forever.
inline constexpr unsigned kPageSaveWaitMs = 5000;

// Body of an async page function: saves the report editor of the page and
// of each same-origin frame (the viewer's report panel) that has unsaved
// changes, and answers whether everything was stored.
inline constexpr const char* kPageSaveScript = R"js(
  const windows = [window];
  for (const frame of document.querySelectorAll('iframe')) {
    try { if (frame.contentWindow && frame.contentWindow.document) windows.push(frame.contentWindow); } catch (e) {}
  }
  const saves = [];
  for (const w of windows) {
    try {
      if (typeof w.__orvelDirty === 'function' && typeof w.__orvelSave === 'function' && w.__orvelDirty()) {
        saves.push(Promise.resolve(w.__orvelSave()).then((ok) => ok !== false, () => false));
      }
    } catch (e) {
      saves.push(Promise.resolve(false));
    }
  }
  return (await Promise.all(saves)).every(Boolean);
)js";

// Shown when the user closed a window whose report could not be saved: the
// window stays open and says why.
inline constexpr const char* kPageNotSavedScript =
    "setTimeout(function () { alert('The report could not be saved, so this window stays open. '"
    " + 'Save it again, or copy the text, before closing.'); }, 0);";

}  // namespace orvel
