// The page's language switch, at the end of the help line under the game.
// The game is started in the player's last choice, kept in the browser; on
// the first visit, in the first of the browser's preferred languages the
// game has, else in English.
// Needs languages.js (the game's languages, made from lang/*.po by
// tools/catalogue.py) before it, and must come before vantrelle.js.
(function () {
  'use strict';
  const kStorageKey = 'vantrelle-language';
  const kFallback = 'en';
  const codes = vantrelleLanguages.map((language) => language[0]);

  function stored() {
    try {
      return window.localStorage.getItem(kStorageKey);
    } catch (error) {
      return null;  // storage refused (private mode, file://): choose afresh
    }
  }

  function preferred() {
    const wanted = navigator.languages && navigator.languages.length ?
        navigator.languages : [navigator.language || ''];
    for (const tag of wanted) {
      const primary = String(tag).split('-')[0].toLowerCase();
      if (codes.includes(primary)) return primary;
    }
    return kFallback;
  }

  const saved = stored();
  const chosen = codes.includes(saved) ? saved : preferred();
  window.vantrelleLanguage = chosen;
  window.Module = window.Module || {};
  // Added to what the page's other scripts ask of the game.
  window.Module['arguments'] = (window.Module['arguments'] || []).concat(['--language', chosen]);

  function choose(code) {
    if (code === chosen) return;
    try {
      window.localStorage.setItem(kStorageKey, code);
    } catch (error) {
      console.warn('Vantrelle: the language choice cannot be kept', error);
    }
    // The game reads its texts at start-up; a game under way starts again.
    window.location.reload();
  }

  // Each language is named in itself, so a player finds theirs whichever
  // the game is in.
  function build() {
    const help = document.getElementById('language-help');
    if (!help || document.getElementById('language-switch')) return;
    const bar = document.createElement('span');
    bar.id = 'language-switch';
    bar.setAttribute('role', 'group');
    bar.setAttribute('aria-label', 'Language');
    bar.title = 'Language';
    for (const [code, name] of vantrelleLanguages) {
      const button = document.createElement('button');
      button.type = 'button';
      button.lang = code;
      button.dataset.language = code;
      button.textContent = name;
      button.setAttribute('aria-pressed', String(code === chosen));
      button.addEventListener('click', () => choose(code));
      if (bar.firstChild) bar.append(' ');
      bar.appendChild(button);
    }
    help.appendChild(bar);
    document.documentElement.lang = chosen;
  }

  if (document.readyState === 'loading') {
    document.addEventListener('DOMContentLoaded', build);
  } else {
    build();
  }
})();
