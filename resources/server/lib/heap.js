'use strict';
// The JavaScript heap's share of the server's memory. A household's box may
// be small, and under load V8 grows its young generation step by step up to
// 32 MiB, kept for good: two hundred streams took the heap from 7 to 45 MiB.
// Scavenging a small young generation costs little here, as what a request
// leaves behind is mostly garbage by the next one, so it is kept at its
// starting size. Node is started with the script alone, so the limit is set
// from here, before the heap has grown; the growth factor is read whenever
// the young generation would grow, unlike its maximum, fixed at start.
//
// Once the streams have ended, what they left in the old generation (and the
// streaming slab, freed only by a collection) is given back by one full
// collection: an idle server allocates nothing, so none would come on its own.

const v8 = require('node:v8');
const vm = require('node:vm');

function keepYoungGenerationSmall() {
  v8.setFlagsFromString('--semi-space-growth-factor=1');
}

let collect = null;

// Runs one full collection; a few milliseconds of the event loop, so only once
// a burst of work is over. The collector is reached through a context of its
// own, so the server's code never sees a global `gc`.
function giveBackMemory() {
  if (!collect) {
    v8.setFlagsFromString('--expose-gc');
    collect = vm.runInNewContext('gc');
  }
  collect();
}

module.exports = { keepYoungGenerationSmall, giveBackMemory };
