// Reclaiming arrays, block frames and code blocks that keep each other alive.
// Reference counting cannot free a cycle (an array that holds itself, a
// block stored in its own parameter); this pass finds the tracked objects
// that nothing outside the tracked set refers to, directly or through other
// tracked objects, and empties the arrays and frames among them, which
// breaks every such cycle. Objects the program can still reach are never
// touched, so the pass is safe at any point between evaluations of nodes.
#include <unordered_map>

#include "expr/eval.h"

namespace orv::expr::detail {

namespace {

struct Graph {
  std::vector<std::shared_ptr<Array>> arrays;
  std::vector<std::shared_ptr<Frame>> frames;
  std::vector<std::shared_ptr<const CodeBlock>> blocks;
  std::unordered_map<const void*, std::size_t> index;  // object -> node number
  std::vector<long> external;                            // references from outside the set
  std::vector<bool> reached;

  std::size_t size() const { return arrays.size() + frames.size() + blocks.size(); }
};

template <class T>
void lockAll(std::vector<std::weak_ptr<T>>& weak, std::vector<std::shared_ptr<T>>& out) {
  std::vector<std::weak_ptr<T>> alive;
  for (auto& w : weak) {
    if (auto p = w.lock()) {
      out.push_back(p);
      alive.push_back(std::move(w));
    }
  }
  weak.swap(alive);
}

// Calls f(node) for every tracked object node `n` refers to.
template <class F>
void forEachEdge(const Graph& g, std::size_t n, F&& f) {
  auto visitValue = [&](const Value& v) {
    const void* p = nullptr;
    if (v.isArray()) p = v.array().get();
    if (v.isBlock()) p = v.block().get();
    if (!p) return;
    auto it = g.index.find(p);
    if (it != g.index.end()) f(it->second);
  };
  auto visitFrame = [&](const Frame* fr) {
    if (!fr) return;
    auto it = g.index.find(fr);
    if (it != g.index.end()) f(it->second);
  };
  std::size_t na = g.arrays.size(), nf = g.frames.size();
  if (n < na) {
    for (const Value& v : *g.arrays[n]) visitValue(v);
  } else if (n < na + nf) {
    const Frame& fr = *g.frames[n - na];
    for (const Value& v : fr.slots) visitValue(v);
    visitFrame(fr.parent.get());
  } else {
    visitFrame(g.blocks[n - na - nf]->env.get());
  }
}

Graph buildGraph(RuntimeState& st) {
  Graph g;
  lockAll(st.arrays, g.arrays);
  lockAll(st.frames, g.frames);
  lockAll(st.blocks, g.blocks);
  std::size_t k = 0;
  g.external.resize(g.size());
  for (auto& a : g.arrays) g.index[a.get()] = k, g.external[k++] = a.use_count() - 1;
  for (auto& f : g.frames) g.index[f.get()] = k, g.external[k++] = f.use_count() - 1;
  for (auto& b : g.blocks) g.index[b.get()] = k, g.external[k++] = b.use_count() - 1;
  for (std::size_t n = 0; n < g.size(); ++n) forEachEdge(g, n, [&](std::size_t to) { --g.external[to]; });
  return g;
}

void markReachable(Graph& g) {
  g.reached.assign(g.size(), false);
  std::vector<std::size_t> work;
  for (std::size_t n = 0; n < g.size(); ++n) {
    if (g.external[n] > 0) {
      g.reached[n] = true;
      work.push_back(n);
    }
  }
  while (!work.empty()) {
    std::size_t n = work.back();
    work.pop_back();
    forEachEdge(g, n, [&](std::size_t to) {
      if (!g.reached[to]) {
        g.reached[to] = true;
        work.push_back(to);
      }
    });
  }
}

}  // namespace

void collectCycles(RuntimeState& st) {
  Graph g = buildGraph(st);
  markReachable(g);
  std::vector<Value> doomed;  // released after the graph is gone, outside any iteration
  std::size_t na = g.arrays.size();
  for (std::size_t n = 0; n < na; ++n) {
    if (g.reached[n]) continue;
    for (Value& v : *g.arrays[n]) doomed.push_back(std::move(v));
    g.arrays[n]->clear();
  }
  for (std::size_t n = 0; n < g.frames.size(); ++n) {
    if (g.reached[na + n]) continue;
    Frame& fr = *g.frames[n];
    for (Value& v : fr.slots) doomed.push_back(std::move(v));
    fr.slots.clear();
    fr.parent.reset();
  }
  g = Graph();
  doomed.clear();
  st.trackedAtLastCollect = st.arrays.size() + st.frames.size() + st.blocks.size();
}

void maybeCollect(RuntimeState& st) {
  std::size_t tracked = st.arrays.size() + st.frames.size() + st.blocks.size();
  if (tracked > 2 * st.trackedAtLastCollect + 4096) collectCycles(st);
}

}  // namespace orv::expr::detail
