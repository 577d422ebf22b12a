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
