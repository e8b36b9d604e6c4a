'use strict';
// Measures the durations of the library's videos in the background, a few
// probes at a time, so that a scan lists new and removed files at once and the
// durations fill in afterwards.

const PARALLEL = 4;

class DurationQueue {
  // probe: the prober's probeOne; measured(video, result) is called for each
  // answer whose video is still wanted.
  constructor({ probe, measured, parallel = PARALLEL }) {
    this.probe = probe;
    this.measured = measured;
    this.parallel = parallel;
    this.queue = [];
    this.wanted = new Set();
    this.active = 0;
    this.idleWaiters = [];
  }

  // Replaces what is left to measure: `videos` are entries of the newest scan
  // (probe runs already started for others finish, and their answers are dropped).
  set(videos, fileOf) {
    this.fileOf = fileOf;
    this.queue = videos.slice();
    this.wanted = new Set(videos);
    this.pump();
    this.settleIfIdle();
  }

  get pending() {
    return this.queue.length + this.active;
  }

  // Resolves once nothing is left to measure.
  idle() {
    if (this.pending === 0) return Promise.resolve();
    return new Promise((resolve) => this.idleWaiters.push(resolve));
  }

  pump() {
    while (this.active < this.parallel && this.queue.length > 0) {
      const video = this.queue.shift();
      this.active++;
      this.probe(this.fileOf(video)).then((result) => {
        this.active--;
        if (this.wanted.has(video)) {
          this.wanted.delete(video);
          this.measured(video, result);
        }
        this.pump();
        this.settleIfIdle();
      });
    }
  }

  settleIfIdle() {
    if (this.pending !== 0) return;
    for (const resolve of this.idleWaiters.splice(0)) resolve();
  }
}

module.exports = { DurationQueue };
