'use strict';
// The one test hook of the conversion engine: with NODE_ENV "test" and
// TL_CONVERT_PAUSE naming a step ("started", "writing", "synced", "aside" of a
// conversion, "held", "returned" of a put back), the engine
// prints "Conversion paused at {step}" and waits there for good, so that a
// test can kill the server at exactly that moment. The app starts the server
// with NODE_ENV "production", where the variable is never read.

function pausePoint(env = process.env, log = (line) => process.stdout.write(`${line}\n`)) {
  const step = env.NODE_ENV === 'test' ? env.TL_CONVERT_PAUSE : undefined;
  if (!step) return async () => {};
  // onPause freezes whatever else is running at that step (the ffmpeg writing the copy).
  return (at, { onPause } = {}) => {
    if (at !== step) return Promise.resolve();
    if (onPause) onPause();
    log(`Conversion paused at ${at}`);
    return new Promise(() => {
      setInterval(() => {}, 1 << 30);
    });
  };
}

module.exports = { pausePoint };
