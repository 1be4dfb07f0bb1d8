// The Qt 6 peer of the whole-program start benchmark: a program of the editor's shape started the
// way a Qt program starts. A main window with a menu bar, two tool bars (actions with icons, a
// component palette), three docked panels (a structure tree with its kind tabs and search box, a
// property list with its tabs, a loupe with its tools) and a central view (tabs, rulers' place, a
// skin form of controls on a scene, its tool strip), filled as the editor fills its own with a
// new skin. The first menu of the bar opens on a click.
//   zephse_qt_shape_peer WIDTH HEIGHT
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDockWidget>
#include <QGraphicsRectItem>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenuBar>
#include <QPushButton>
#include <QScreen>
#include <QStatusBar>
#include <QStyle>
#include <QTabBar>
#include <QTableWidget>
#include <QToolBar>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <cstdlib>

namespace {

// Builds a fixed widget tree with sample content and then runs the Qt event loop on it. Four
// helpers each return a panel without a parent, and main hands three to docks and one to the
// window as its central widget, which makes the window their owner. Tabbed is the frame that the
// tree and table panels share. Everything is filled before the window is shown, so the first paint
// already covers the full content. No signals are connected here, so the controls only do what Qt
// gives them by default.
QWidget* Tabbed(const QStringList& Tabs, QWidget* Below, QWidget* Search = nullptr) {
  auto* panel = new QWidget;
  auto* layout = new QVBoxLayout(panel);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  auto* tabs = new QTabBar;
  for (const QString& t : Tabs) tabs->addTab(t);
  layout->addWidget(tabs);
  if (Search) layout->addWidget(Search);
  // Stretch 1 gives Below the spare height; the tab bar and the search box keep their own.
  layout->addWidget(Below, 1);
  return panel;
}

QWidget* Structure() {
  auto* tree = new QTreeWidget;
  tree->setHeaderHidden(true);
  auto* skin = new QTreeWidgetItem(tree, {"Skin"});
  for (int f = 0; f < 4; ++f) {
    auto* form = new QTreeWidgetItem(skin, {QString("Form%1").arg(f + 1)});
    form->setIcon(0, tree->style()->standardIcon(QStyle::SP_FileIcon));
    // The parent passed to the constructor adds the item and owns it, so the pointer can be
    // dropped.
    for (int c = 0; c < 25; ++c) new QTreeWidgetItem(form, {QString("Control%1").arg(c + 1)});
  }
  // Has to follow the filling, as it acts on items already present. Depth 1 opens the root and the
  // forms, so all 1 + 4 + 4 * 25 = 105 rows are laid out.
  tree->expandToDepth(1);
  auto* search = new QLineEdit;
  search->setPlaceholderText("Search");
  return Tabbed({"All", "Layout", "Controls"}, tree, search);
}

QWidget* Inspector() {
  auto* table = new QTableWidget(60, 2);
  table->horizontalHeader()->setStretchLastSection(true);
  table->verticalHeader()->hide();
  for (int r = 0; r < 60; ++r) {
    table->setItem(r, 0, new QTableWidgetItem(QString("Property%1").arg(r + 1)));
    table->setItem(r, 1, new QTableWidgetItem(QString::number(r * 7)));
  }
  auto* search = new QLineEdit;
  search->setPlaceholderText("Search");
  return Tabbed({"All", "Properties", "Events"}, table, search);
}

QWidget* Loupe() {
  auto* panel = new QWidget;
  auto* layout = new QVBoxLayout(panel);
  auto* glass = new QLabel;
  // A label without text asks for almost no room, so this minimum keeps the dock usable.
  glass->setMinimumSize(200, 160);
  glass->setStyleSheet("background: #404040");
  layout->addWidget(glass, 1);
  layout->addWidget(new QLabel("0, 0"));
  layout->addWidget(new QLabel("#000000"));
  layout->addWidget(new QCheckBox("Grid"));
  return panel;
}

QWidget* Desktop() {
  auto* panel = new QWidget;
  auto* layout = new QVBoxLayout(panel);
  layout->setContentsMargins(0, 0, 0, 0);
  auto* tabs = new QTabBar;
  tabs->addTab("Main");
  tabs->addTab("Playlist");
  layout->addWidget(tabs);
  // The panel is the scene's parent because a QGraphicsView does not own the scene it shows.
  auto* scene = new QGraphicsScene(0, 0, 600, 400, panel);
  scene->addRect(0, 0, 600, 400, Qt::NoPen, QBrush(QColor(0x30, 0x30, 0x38)));
  for (int i = 0; i < 40; ++i) {
    auto* item = scene->addRect(0, 0, 110, 30, QPen(Qt::gray), QBrush(QColor::fromHsv(i * 9 % 360, 120, 200)));
    // Five columns, 118 by 48 apart: i = 7 is column 2, row 1, at (246, 58). The last, i = 39,
    // ends at (592, 376), inside the 600 by 400 scene.
    item->setPos(10 + (i % 5) * 118, 10 + (i / 5) * 48);
    item->setFlag(QGraphicsItem::ItemIsSelectable);
    // A separate item, not a child of the rectangle; added later, it is drawn above it.
    scene->addText(QString("Control%1").arg(i + 1))->setPos(14 + (i % 5) * 118, 14 + (i / 5) * 48);
  }
  auto* view = new QGraphicsView(scene);
  view->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  layout->addWidget(view, 1);
  auto* tools = new QWidget;
  auto* row = new QHBoxLayout(tools);
  auto* state = new QComboBox;
  state->addItems({"Stopped", "Paused", "Playing"});
  row->addWidget(state);
  row->addWidget(new QLabel("-"));
  row->addWidget(new QLabel("-"));
  row->addWidget(new QPushButton("Snapshot"));
  row->addWidget(new QPushButton("Dock Children"));
  row->addStretch(1);
  auto* zoom = new QComboBox;
  zoom->addItems({"50 %", "100 %", "200 %", "400 %"});
  zoom->setCurrentIndex(1);
  row->addWidget(zoom);
  layout->addWidget(tools);
  return panel;
}

}  // namespace

int main(int argc, char** argv) {
  // Read before QApplication, which removes the options it knows from argv. A single argument is
  // ignored and both defaults apply.
  const int width = argc > 2 ? std::atoi(argv[1]) : 1280, height = argc > 2 ? std::atoi(argv[2]) : 800;
  // Must exist before any widget, and being declared before the window it is destroyed after it.
  QApplication app(argc, argv);
  QMainWindow window;
  window.setWindowTitle("Qt peer");
  QStyle* style = window.style();
  // Column 0 is the title, 1 to 7 the actions. A shorter row would leave null pointers that the
  // loop still visits.
  const char* menus[][8] = {
      {"&File", "New", "Open...", "Save", "Save As...", "Export...", "Recent", "Exit"},
      {"&Edit", "Undo", "Redo", "Cut", "Copy", "Paste", "Delete", "Select All"},
      {"&View", "Structure", "Inspector", "Loupe", "Zoom In", "Zoom Out", "Grid", "Rulers"},
      {"&Project", "Add Form", "Add Image", "Resources", "Bindings", "Check", "Preview", "Options"},
      {"&Help", "Contents", "Index", "Search", "Tips", "Updates", "Website", "About"},
  };
  for (const auto& m : menus) {
    QMenu* menu = window.menuBar()->addMenu(m[0]);
    for (int i = 1; i < 8; ++i) menu->addAction(m[i]);
  }
  QToolBar* tools = window.addToolBar("Tools");
  const QStyle::StandardPixmap icons[] = {
      QStyle::SP_FileIcon,      QStyle::SP_DialogOpenButton, QStyle::SP_DialogSaveButton, QStyle::SP_ArrowBack,
      QStyle::SP_ArrowForward,  QStyle::SP_TrashIcon,        QStyle::SP_MediaPlay,        QStyle::SP_MediaStop,
      QStyle::SP_BrowserReload, QStyle::SP_DialogHelpButton};
  for (QStyle::StandardPixmap icon : icons) tools->addAction(style->standardIcon(icon), "Action");
  window.addToolBarBreak();
  QToolBar* palette = window.addToolBar("Components");
  // The 10 is the length of icons and must change with it; i = 23 takes icons[3].
  for (int i = 0; i < 24; ++i) palette->addAction(style->standardIcon(icons[i % 10]), QString("Control%1").arg(i));
  const std::pair<const char*, QWidget*> docks[] = {
      {"Structure", Structure()}, {"Inspector", Inspector()}, {"Loupe", Loupe()}};
  for (int i = 0; i < 3; ++i) {
    auto* dock = new QDockWidget(docks[i].first, &window);
    dock->setWidget(docks[i].second);
    window.addDockWidget(i == 2 ? Qt::RightDockWidgetArea : Qt::LeftDockWidgetArea, dock);
  }
  window.setCentralWidget(Desktop());
  window.statusBar()->showMessage("Ready");
  const QRect screen = app.primaryScreen()->geometry();
  // Centres the window: 1280 by 800 on a 1920 by 1080 screen starts at (320, 140).
  window.setGeometry((screen.width() - width) / 2, (screen.height() - height) / 2, width, height);
  window.show();
  return app.exec();
}
