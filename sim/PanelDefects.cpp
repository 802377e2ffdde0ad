/*
 * Builds the default defect set a frame synthesiser starts with, so a board out of the box has
 * known faults.
 */
#include "sim/PanelDefects.h"

namespace quorin::sim {

PanelDefects PanelDefects::typical() {
    PanelDefects d;
    d.dead = {{20, 30}, {61, 200}, {128, 128}, {190, 45}, {240, 250}};
    d.hot = {{15, 240}, {77, 77}, {150, 10}, {222, 180}};
    d.noisy = {{40, 100}, {110, 60}, {170, 230}, {250, 5}};
    d.deadRows = {143};
    d.noisyColumns = {37};
    return d;
}

} // namespace quorin::sim
