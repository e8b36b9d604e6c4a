-- wrk: random 1 MiB ranges of one file (BENCH_SIZE bytes); prints one JSON line.
local size = tonumber(os.getenv("BENCH_SIZE") or "0")
local span = 1048576
local counter = 0

setup = function(thread)
  counter = counter + 1
  thread:set("seed", counter)
end

init = function()
  math.randomseed(os.time() + (seed or 0) * 7919)
end

request = function()
  if size <= span then return wrk.format("GET", wrk.path) end
  local start = math.random(0, size - span - 1)
  return wrk.format("GET", wrk.path, { ["Range"] = "bytes=" .. start .. "-" .. (start + span - 1) })
end

done = function(summary, latency, requests)
  local e = summary.errors
  io.write(string.format('BENCH {"rps":%.1f,"p50":%.3f,"p99":%.3f,"errors":%d,"status":%d}\n',
    summary.requests / (summary.duration / 1e6), latency:percentile(50) / 1000, latency:percentile(99) / 1000,
    e.connect + e.read + e.write + e.timeout, e.status))
end
