// ?replay=FILE: the page plays the replay FILE (fetched from beside the
// page) on the game's headless machine, as `zelk --headless --replay FILE
// --results ...` does: the race runs in the browser's WebAssembly, frame
// for frame, as fast as it can. Module.zelk.replay tells a test driver
// when it is done, the results line the replay gave and what the game said
// (a replay that stops matching says where).
(function() {
  'use strict';
  const query = new URLSearchParams(location.search);
  if (!query.has('replay')) return;
  const FILE = '/tmp/zelk-watch.zrp';
  const RESULTS = '/tmp/zelk-watch-results.txt';
  const said = [];
  const replay = Module['zelk'].replay = {
    done: false,
    said,
    results() {
      try {
        return FS.readFile(RESULTS, {encoding: 'utf8'}).trim();
      } catch (e) {
        return '';
      }
    },
  };
  Module['arguments'] = ['--headless', '--replay', FILE, '--results', RESULTS];
  const printErr = Module['printErr'];
  Module['printErr'] = (line) => {
    said.push(line);
    printErr(line);
  };
  Module['onExit'] = () => { replay.done = true; };
  Module['preRun'] = [].concat(Module['preRun'] || [], () => {
    addRunDependency('zelk-replay');
    fetch(query.get('replay'))
        .then((r) => {
          if (!r.ok) throw new Error(`${r.status} ${r.statusText}`);
          return r.arrayBuffer();
        })
        .then((bytes) => FS.writeFile(FILE, new Uint8Array(bytes)))
        .catch((e) => said.push(`the page could not fetch the replay: ${e.message}`))
        .finally(() => removeRunDependency('zelk-replay'));
  });
  Module['postRun'] = [].concat(Module['postRun'] || [], () => { replay.done = true; });
})();

// ?run=FILE: the page runs one headless command line (tests/web/page_game.mjs
// hands it over): FILE, fetched from beside the page, is {args, files}, the
// arguments after --headless and the files they name (name: base64). The
// game runs in a folder of its own holding the data files and those, as a
// native game runs in a folder of its own; Module.zelk.run tells when it is
// done, its exit status and what it said, and gives back every file it
// wrote there (its replays, its results), so the page races as any build.
(function() {
  'use strict';
  const query = new URLSearchParams(location.search);
  if (!query.has('run')) return;
  const DIR = '/zelk-run';
  const DATA = '/zelk-data';
  const said = [];
  const kept = new Set();
  const run = Module['zelk'].run = {
    done: false,
    status: null,
    said,
    // Every file the game wrote in its folder, by its path there: base64.
    written() {
      const files = {};
      const walk = (dir, prefix) => {
        for (const name of FS.readdir(dir)) {
          if (name === '.' || name === '..') continue;
          const path = `${dir}/${name}`;
          if (FS.isDir(FS.stat(path).mode)) {
            walk(path, `${prefix}${name}/`);
          } else if (!kept.has(prefix + name)) {
            const bytes = FS.readFile(path);
            let text = '';
            for (let i = 0; i < bytes.length; i += 0x8000) {
              text += String.fromCharCode.apply(null, bytes.subarray(i, i + 0x8000));
            }
            files[prefix + name] = btoa(text);
          }
        }
      };
      walk(DIR, '');
      return files;
    },
  };
  let given = {args: [], files: {}};
  Module['arguments'] = [];
  Module['print'] = (line) => said.push({out: true, line});
  Module['printErr'] = (line) => said.push({out: false, line});
  let refused = false;
  Module['onExit'] = (status) => {
    if (!refused) run.status = status;
    run.done = true;
  };
  Module['preRun'] = [].concat(Module['preRun'] || [], () => {
    addRunDependency('zelk-run');
    fetch(query.get('run'))
        .then((r) => {
          if (!r.ok) throw new Error(`${r.status} ${r.statusText}`);
          return r.json();
        })
        .then((json) => {
          given = json;
          Module['arguments'].push('--headless', ...given.args);
        })
        .catch((e) => {
          // The game only says how it is run, and the run fails.
          said.push({out: false, line: `the page could not fetch its command line: ${e.message}`});
          Module['arguments'].push('--help');
          refused = true;
          run.status = 2;
        })
        .finally(() => removeRunDependency('zelk-run'));
  });
  // The data files are in place once the page's package is loaded: the
  // folder is made just before the game starts.
  const initialized = Module['onRuntimeInitialized'];
  Module['onRuntimeInitialized'] = () => {
    if (initialized) initialized();
    FS.mkdir(DIR);
    for (const name of FS.readdir(DATA)) {
      if (name === '.' || name === '..') continue;
      FS.writeFile(`${DIR}/${name}`, FS.readFile(`${DATA}/${name}`));
      kept.add(name);
    }
    // (No destructuring here: Emscripten's minifier mangles it in for-of.)
    for (const name of Object.keys(given.files)) {
      FS.writeFile(`${DIR}/${name}`, Uint8Array.from(atob(given.files[name]), (c) => c.charCodeAt(0)));
      kept.add(name);
    }
    FS.chdir(DIR);
  };
  Module['postRun'] = [].concat(Module['postRun'] || [], () => {
    if (run.status === null) run.status = EXITSTATUS;
    run.done = true;
  });
})();
