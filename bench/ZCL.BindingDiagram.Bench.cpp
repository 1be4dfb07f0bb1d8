// Routing the links of a binding diagram against Graphviz's orthogonal splines on the same boxes
// (fixed positions, the "nop2" layout with splines=ortho), at 40 and 200 links. Like Graphviz, the
// compared router takes every object as an obstacle (one grid for the pass) at both sizes. Above
// 40 links the diagram itself switches to the router that avoids only each link's two end objects;
// BM_Route_ZclEndObjects times that one at 200 links, with no peer beside it.
#include <benchmark/benchmark.h>
#include <graphviz/cgraph.h>
#include <graphviz/gvc.h>

#include <string>
#include <vector>

#include "rtl/RTL.Units.h"
#include "support/BenchRatio.h"
#include "zcl/ui/controls/ZCL.UI.Controls.BindingDiagram.h"

namespace {

constexpr Integer CardW = 190, CardH = 100, StepX = 260, StepY = 160, Columns = 6;

// Objects on a grid, each with one input and one output pin; link i runs from object i to
// object (i * 7 + 3) mod count, so links cross the grid and pass other objects.
struct TScene {
  explicit TScene(Integer Links) {
    const Integer count = std::max<Integer>(8, Links / 2);
    Data = new TZCLBindingDiagramData();
    for (Integer i = 0; i < count; ++i) {
      TZCLBindingDiagramObject* object = Data->AddObject(u"O");
      object->AddPin(u"In", TZCLBindingDiagramPinMode{pmInput});
      object->AddPin(u"Out", TZCLBindingDiagramPinMode{pmOutput});
      auto* view = new TZCLBindingDiagramObjectViewInfo(object, nullptr);
      const Integer x = 13 + (i % Columns) * StepX, y = 13 + (i / Columns) * StepY;
      view->Bounds = TRect(x, y, x + CardW, y + CardH);
      view->Frame = TRect(x + 4, y, x + CardW - 4, y + CardH);
      for (Integer p = 0; p < 2; ++p) {
        TZCLBindingDiagramObjectPinViewInfo* pin = view->Pins[size_t(p)];
        pin->Bounds = TRect(x + 6, y + 40 + p * 30, x + CardW - 6, y + 70 + p * 30);
        const Integer cy = (pin->Bounds.Top + pin->Bounds.Bottom) / 2;
        if (p == 0) pin->InputConnector = TRect(pin->Bounds.Left - 6, cy - 4, pin->Bounds.Left + 3, cy + 5);
        if (p == 1) pin->OutputConnector = TRect(pin->Bounds.Right - 3, cy - 4, pin->Bounds.Right + 6, cy + 5);
      }
      Objects.push_back(view);
    }
    for (Integer i = 0; i < Links; ++i) {
      const Integer from = i % count, to = (i * 7 + 3) % count == from ? (from + 1) % count : (i * 7 + 3) % count;
      Pairs.push_back({from, to});
    }
  }
  ~TScene() {
    for (auto* o : Objects) delete o;
    Free(Data);
  }
  TZCLBindingDiagramData* Data;
  std::vector<TZCLBindingDiagramObjectViewInfo*> Objects;
  std::vector<std::pair<Integer, Integer>> Pairs;
};

template <class TBuilder>
void RouteAll(benchmark::State& State) {
  TScene scene(Integer(State.range(0)));
  TZCLListOf<TPoint> path;
  size_t points = 0;
  for (auto _ : State) {
    TZCLBindingDiagramLinkCustomPathBuilder* builder = new TBuilder();
    builder->Prepare(scene.Objects, 13);
    for (auto [from, to] : scene.Pairs) {
      builder->Route(path, scene.Objects[size_t(from)]->Pins[1], scene.Objects[size_t(to)]->Pins[0]);
      points += size_t(path.GetCount());
    }
    delete builder;
  }
  benchmark::DoNotOptimize(points);
}

// Every object an obstacle, as Graphviz's orthogonal router.
void BM_Route_Zcl(benchmark::State& State) { RouteAll<TZCLBindingDiagramComplexPathBuilder>(State); }
// Each link around its own two objects: what the diagram routes with above the limit.
void BM_Route_ZclEndObjects(benchmark::State& State) { RouteAll<TZCLBindingDiagramSimplePathBuilder>(State); }

char* Str(std::string& S) { return S.data(); }

void BM_Route_Graphviz(benchmark::State& State) {
  TScene scene(Integer(State.range(0)));
  GVC_t* gvc = gvContext();
  for (auto _ : State) {
    std::string name = "map", shape = "shape", box = "box", fixed = "fixedsize", yes = "true", width = "width",
                height = "height", pos = "pos", splines = "splines", ortho = "ortho";
    Agraph_t* g = agopen(Str(name), Agdirected, nullptr);
    agattr(g, AGRAPH, Str(splines), Str(ortho));
    agattr(g, AGNODE, Str(shape), Str(box));
    agattr(g, AGNODE, Str(fixed), Str(yes));
    agattr(g, AGNODE, Str(width), Str(yes));
    agattr(g, AGNODE, Str(height), Str(yes));
    agattr(g, AGNODE, Str(pos), Str(yes));
    std::vector<Agnode_t*> nodes;
    for (size_t i = 0; i < scene.Objects.size(); ++i) {
      std::string id = "n" + std::to_string(i);
      Agnode_t* n = agnode(g, Str(id), 1);
      const TRect& b = scene.Objects[i]->Bounds;
      // Points at 72 per inch; y grows upwards in Graphviz.
      std::string w = std::to_string(b.Width() / 72.0), h = std::to_string(b.Height() / 72.0);
      std::string p = std::to_string((b.Left + b.Right) / 2) + "," + std::to_string(-(b.Top + b.Bottom) / 2) + "!";
      agset(n, Str(width), Str(w));
      agset(n, Str(height), Str(h));
      agset(n, Str(pos), Str(p));
      nodes.push_back(n);
    }
    for (auto [from, to] : scene.Pairs) agedge(g, nodes[size_t(from)], nodes[size_t(to)], nullptr, 1);
    gvLayout(gvc, g, "nop2");
    gvFreeLayout(gvc, g);
    agclose(g);
  }
  gvFreeContext(gvc);
}

BENCHMARK(BM_Route_Zcl)->Arg(40)->Arg(200)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Route_ZclEndObjects)->Arg(200)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Route_Graphviz)->Arg(40)->Arg(200)->Unit(benchmark::kMillisecond);
ZEPHSE_BENCH_RATIO("BM_Route_Zcl/40", "BM_Route_Graphviz/40", 1.0);
ZEPHSE_BENCH_RATIO("BM_Route_Zcl/200", "BM_Route_Graphviz/200", 1.0);

}  // namespace

int main(int argc, char** argv) {
  InitializeUnits(RtlUnits());
  const int result = RunBenchmarksWithRatios(argc, argv);
  FinalizeUnits();
  return result;
}
