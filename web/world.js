// The world table beside the game, when the page is served by
// vantrelle-server: today's battle, submitting a run, the day's top 100 with
// a watch link for each run, and uploading a recording made by the desktop
// game. Loaded before vantrelle.js: it chooses how the game starts.
'use strict';

var Module = typeof Module !== 'undefined' ? Module : {};

(function world() {
  const params = new URLSearchParams(window.location.search);
  const daily = params.has('daily');
  const watchId = /^[0-9]{1,18}$/.test(params.get('watch') || '') ? params.get('watch') : null;
  const kWatchPath = '/watch.rec';
  let dailyPath = null;  // where the game records today's battle, once it says

  // Added to what the other scripts ask of the game (the language).
  Module['arguments'] = (Module['arguments'] || []).concat(
      daily ? ['--daily'] : (watchId ? ['--watch', kWatchPath] : []));
  const print = Module['print'] || ((text) => console.log(text));
  Module['print'] = (text) => {
    const found = /is recorded to (\S+);/.exec(text);
    if (found) dailyPath = found[1];
    print(text);
  };

  // A run to watch is fetched before the game starts, then played from memory.
  if (watchId) {
    Module['preRun'] = Module['preRun'] || [];
    Module['preRun'].push(() => {
      addRunDependency('vantrelle-watch');
      fetch(`/api/runs/${watchId}/recording`)
        .then((answer) => (answer.ok ? answer.text() : Promise.reject(new Error(answer.status))))
        .then((text) => FS.writeFile(kWatchPath, text))
        .catch((error) => say(`The run could not be fetched (${error.message}).`))
        .finally(() => removeRunDependency('vantrelle-watch'));
    });
  }

  function element(tag, properties, children) {
    const made = document.createElement(tag);
    Object.assign(made, properties || {});
    for (const child of children || []) made.append(child);
    return made;
  }

  let status = null;
  function say(text) {
    if (status) status.textContent = text;
  }

  // Today's run is replayed by the server up to its first result screen
  // left; sent before that, the page says what to do rather than only why.
  const kUnfinished = /ends before its first play-through's result was left/;
  const kFinishFirst = "Not yet: today's run counts once its result screen is left. Finish the " +
      'battle, press Middle on the result screen (the middle button, Enter or Space), then ' +
      'submit again.';

  async function submit(name, recording, today) {
    say('Sending the run; the server replays it…');
    try {
      const answer = await fetch('/api/runs', {
        method: 'POST',
        headers: {'Content-Type': 'application/json'},
        body: JSON.stringify({name, recording}),
      });
      const body = await answer.json();
      if (!answer.ok) {
        say(today && kUnfinished.test(body.error) ? kFinishFirst : `Refused: ${body.error}`);
        return;
      }
      say(`Stored: ${body.name} scored ${body.score} on ${body.day} ` +
          `(${body.enemies_slain} enemies slain, ${body.money} money).`);
      showTable(body.day);
    } catch (error) {
      say(`The server could not be reached (${error.message}).`);
    }
  }

  let table = null;
  let tableTitle = null;
  async function showTable(day) {
    try {
      const answer = await fetch(day ? `/api/top?day=${encodeURIComponent(day)}` : '/api/top');
      const body = await answer.json();
      if (!answer.ok) throw new Error(body.error);
      tableTitle.textContent = `Top 100 of ${body.day} (UTC)`;
      // Names go in as text, never as markup.
      table.replaceChildren(...body.runs.map((run) => element('tr', {}, [
        element('td', {textContent: String(run.rank)}),
        element('td', {textContent: run.name}),
        element('td', {textContent: String(run.score)}),
        element('td', {}, [element('a', {href: `?watch=${run.id}`, textContent: 'watch'})]),
      ])));
      if (body.runs.length === 0) {
        table.replaceChildren(element('tr', {}, [element('td', {colSpan: 4,
          textContent: 'No run yet.'})]));
      }
    } catch (error) {
      tableTitle.textContent = `The table could not be read (${error.message}).`;
    }
  }

  function build() {
    document.head.append(element('style', {textContent: `
      /* Along the right edge, or under the game where the page puts it
         there (class under); the page keeps the game clear of it. */
      #world { position: fixed; top: 0; right: 0; bottom: 0; width: 300px; box-sizing: border-box;
               padding: 4px 12px; overflow-y: auto; background: #202020; line-height: normal; }
      #world.under { left: 0; width: auto; }
      #world input[type=file] { max-width: 100%; }
      #world a { color: #9cc8ff; }
      #world h2 { font-size: 17px; margin: 12px 0 6px; }
      #world td { padding: 1px 10px 1px 0; }
      #world td:nth-child(3) { text-align: right; }
      /* Touch targets of at least 44 × 44 CSS pixels. */
      #world a.offer { display: inline-block; box-sizing: border-box; min-width: 44px;
                       min-height: 44px; padding: 8px 14px; line-height: 26px; margin: 4px 8px 4px 0;
                       border: 1px solid #9cc8ff; border-radius: 4px; text-decoration: none; }
    `}));
    const nameInput = element('input', {id: 'world-name', maxLength: 20, placeholder: 'your name',
                                        pattern: '[A-Za-z0-9 ._\\-]{1,20}'});
    status = element('p', {id: 'world-status'});
    const modes = element('p', {}, [
      element('a', {id: 'world-daily', href: '?daily', textContent: "Today's battle"}), ' · ',
      element('a', {href: './', textContent: 'Free play'}),
    ]);
    const sendDaily = element('button', {id: 'world-submit', textContent: "Submit today's run",
                                         hidden: !daily});
    sendDaily.addEventListener('click', () => {
      if (!dailyPath) {
        say("Today's battle is not being recorded.");
        return;
      }
      submit(nameInput.value, FS.readFile(dailyPath, {encoding: 'utf8'}), true);
    });
    const upload = element('input', {id: 'world-file', type: 'file', accept: '.rec,text/plain'});
    const sendFile = element('button', {id: 'world-upload', textContent: 'Submit a recording'});
    sendFile.addEventListener('click', async () => {
      const file = upload.files[0];
      if (!file) {
        say('Choose a recording (.rec) made with vantrelle --daily first.');
        return;
      }
      if (file.size > 64 * 1024) {
        say('That file is larger than a recording can be (64 KB).');
        return;
      }
      submit(nameInput.value, await file.text());
    });
    tableTitle = element('h2', {id: 'world-title', textContent: 'Top 100'});
    table = element('tbody', {id: 'world-runs'});
    const panel = element('section', {id: 'world', className: 'side-panel'}, [
      modes,
      element('p', {}, [nameInput, ' ', sendDaily]),
      element('p', {}, [upload, ' ', sendFile]),
      status,
      tableTitle,
      element('table', {}, [table]),
    ]);
    if (watchId) {
      say(`Watching run ${watchId}.`);
      // The last picture stays when the run is over; the page says so and
      // offers what a player may want next.
      const offers = element('p', {id: 'world-ended', hidden: true}, [
        element('a', {id: 'world-watch-again', className: 'offer', href: `?watch=${watchId}`,
                      textContent: 'Watch again'}), ' ',
        element('a', {id: 'world-play', className: 'offer', href: './', textContent: 'Play'}),
      ]);
      status.after(offers);
      const ended = () => {
        say(`Run ${watchId} has ended. Your high scores were not changed.`);
        offers.hidden = false;
      };
      if (window.VantrelleWeb && VantrelleWeb.hasEnded) {
        ended();
      } else {
        window.addEventListener('vantrelle-ended', ended, {once: true});
      }
    }
    if (daily) {
      say("Today's battle: the first play-through's score is the one that counts; submit it " +
          'once you have left its result screen.');
    }
    document.body.append(panel);
    showTable(null);
  }

  if (document.readyState === 'loading') {
    document.addEventListener('DOMContentLoaded', build);
  } else {
    build();
  }
})();
