// The statistical graph windows offered to report definitions (no screen
// of the system opens them): bars over a list of data with the values on
// them, the category labels turned, and a right axis reading each value as
// a percentage of the total ("Proporcionalidad", "%"); legend below,
// centred, without a frame. Without data they say "Debe pasar datos".
//
//   GRAFICO1(data [, title])     "Análisis estadístico", "Respuesta" (red), the look of CARACTGRAF
//   ACTIVAGRAF(data [, title])   "Gráfico Orvanex", "Respuesta" (red), the look of CARACTGRAF
//   ACTIVAGRA2(data [, title])   "Demostr." (red) and "Ventas", "Demostraciones Vs. Ventas"
//   ACTIVAGRA3(data [, title])   "Ofertados" (red) and "Vendidos", "Productos/Servicios
//                                Ofertados Vs. Vendidos", axes "Código Productos" and "Cantidad"
//   ACTIVAGRA4(data [, title [, x axis]])   "Día" (red), the x axis titled (default "Día"),
//                                labels not turned, no legend
//
// `data` is a list of rows {label, value [, second value]}. CARACTGRAF's
// look: title "Frecuencia por Tipo de Respuestas" in dark blue, subtitle
// CTITFILTRO or "Emisión: " + today in dark red, x axis "Código
// Respuestas", left axis "Frecuencia" with a step of 5 (more when the data
// need it), the legend below. The window is
// 538 wide and 350 high unless the script says otherwise.
#pragma once

#include <QDialog>

#include <string>
#include <vector>

#include "expr/value.h"

class QChart;
class QChartView;

namespace orv::datastore {
struct Session;
}

namespace orv::statement {

enum class GraphWindowKind { Grafico1, ActivaGraf, ActivaGra2, ActivaGra3, ActivaGra4 };

struct GraphData {
  std::vector<std::string> labels;
  std::vector<double> first;
  std::vector<double> second;  // ACTIVAGRA2 / ACTIVAGRA3
};

// The rows of a script's list; false (and nothing read) when it holds none.
bool readGraphData(const expr::Value& list, bool twoSeries, GraphData& out);

class GraphWindow final : public QDialog {
  Q_OBJECT

 public:
  GraphWindow(datastore::Session& s, GraphWindowKind kind, const GraphData& data, const std::string& title,
              const std::string& xAxis, QWidget* parent = nullptr);
  QChartView* view() const { return view_; }
  QChart* chart() const;

  // The routine by name: the message without data, else the window, modal.
  static void open(datastore::Session& s, GraphWindowKind kind, const expr::Value& data, const std::string& title,
                   const std::string& xAxis, QWidget* parent);

 private:
  QChartView* view_ = nullptr;
};

// CARACTGRAF: the common look of GRAFICO1 and ACTIVAGRAF.
void CARACTGRAF(datastore::Session& s, QChart* chart);

}  // namespace orv::statement
