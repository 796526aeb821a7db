#pragma once
// Saving a window's unsaved report before the window goes (its close
// button, File > Exit, a termination request).

namespace orvel {

// The longest the host waits for a page's save. A save takes milliseconds;
// a page that has not answered by then is hung and must not keep the
// window (or a logout) waiting forever.
inline constexpr unsigned kPageSaveWaitMs = 5000;

// Body of an async page function, after a line that sets `keep`: saves the report
// editor of the page and of each same-origin frame (the viewer's report
// panel) that has unsaved changes, and answers whether everything was
// stored. With `keep` (the program is ending) text whose save is refused is
// stored as a copy of its report instead, so nothing typed is lost.
inline constexpr const char* kPageSaveScript = R"js(
  const windows = [window];
  for (const frame of document.querySelectorAll('iframe')) {
    try { if (frame.contentWindow && frame.contentWindow.document) windows.push(frame.contentWindow); } catch (e) {}
  }
  const saves = [];
  for (const w of windows) {
    try {
      if (typeof w.__orvelDirty === 'function' && typeof w.__orvelSave === 'function' && w.__orvelDirty()) {
        const save = keep && typeof w.__orvelKeep === 'function' ? w.__orvelKeep : w.__orvelSave;
        saves.push(Promise.resolve(save.call(w)).then((ok) => ok !== false, () => false));
      }
    } catch (e) {
      saves.push(Promise.resolve(false));
    }
  }
  return (await Promise.all(saves)).every(Boolean);
)js";

// Answers of kPageCloseChoiceScript.
inline constexpr const char* kCloseChoiceClose = "close";    // text kept as a copy or discarded by the user
inline constexpr const char* kCloseChoiceStay = "stay";      // the user keeps the window open
inline constexpr const char* kCloseChoiceUnasked = "none";   // no page could ask

// Body of an async page function, run when a window's save failed before it
// closes: each editor with unsaved text asks the user, in the page, to keep
// the text as a copy of the report or to discard it. Waits for the answers
// (there is no time limit: the user is deciding).
inline constexpr const char* kPageCloseChoiceScript = R"js(
  const windows = [window];
  for (const frame of document.querySelectorAll('iframe')) {
    try { if (frame.contentWindow && frame.contentWindow.document) windows.push(frame.contentWindow); } catch (e) {}
  }
  let asked = false;
  for (const w of windows) {
    try {
      if (typeof w.__orvelDirty !== 'function' || !w.__orvelDirty()) continue;
      if (typeof w.__orvelCloseChoice !== 'function') return 'none';
      asked = true;
      if (!(await w.__orvelCloseChoice())) return 'stay';
    } catch (e) {
      return 'none';
    }
  }
  return asked ? 'close' : 'none';
)js";

// Shown when the user closed a window whose report could not be saved and
// its page could not ask what to do: the window stays open and says why.
inline constexpr const char* kPageNotSavedScript =
    "setTimeout(function () { alert('The report could not be saved, so this window stays open. '"
    " + 'Save it again, or copy the text, before closing.'); }, 0);";

}  // namespace orvel
