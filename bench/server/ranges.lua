-- wrk: random 1 MiB ranges of the files in BENCH_FILES ("path:size,path:size…",
-- each request one of them at random), or of wrk's own path when its size is
-- BENCH_SIZE; the whole file when none is given. Prints one JSON line.
local span = 1048576
local files = {}
for entry in string.gmatch(os.getenv("BENCH_FILES") or "", "[^,]+") do
  local p, s = string.match(entry, "^(.*):(%d+)$")
  files[#files + 1] = { path = p, size = tonumber(s) }
end
local size = tonumber(os.getenv("BENCH_SIZE") or "0")
local counter = 0

setup = function(thread)
  counter = counter + 1
  thread:set("seed", counter)
end

init = function()
  math.randomseed(os.time() + (seed or 0) * 7919)
  if #files == 0 and size > span then files[1] = { path = wrk.path, size = size } end
end

request = function()
  if #files == 0 then return wrk.format("GET", wrk.path) end
  local f = files[math.random(1, #files)]
  local start = math.random(0, f.size - span - 1)
  return wrk.format("GET", f.path, { ["Range"] = "bytes=" .. start .. "-" .. (start + span - 1) })
end

done = function(summary, latency, requests)
  local e = summary.errors
  io.write(string.format('BENCH {"rps":%.1f,"p50":%.3f,"p99":%.3f,"errors":%d,"status":%d}\n',
    summary.requests / (summary.duration / 1e6), latency:percentile(50) / 1000, latency:percentile(99) / 1000,
    e.connect + e.read + e.write + e.timeout, e.status))
end
