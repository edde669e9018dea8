// A small world for simulation tests: a playfield with its frame drawn,
// elements defined field by field, and scenes painted from rows of
// characters, so a test reads like the picture it checks.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "app/app.h"
#include "config/config.h"
#include "sim/sim.h"
#include "tests/support/test_support.h"

struct ElementProps {
    int weight = 0;
    int spray = 0;
    int slide = 0;
    int viscosity = 1;
    int deathRate = 0;
    int dieTo = 0;
};

class SimTest : public GameTest {
protected:
    // A width x height playfield, frame drawn (Void top and bottom unless
    // borderClosed). Empty space (element 0) weighs 1, so that it is lighter
    // than every element and sideways flow can enter it; '.' paints it, 'W'
    // a Wall cell and 'V' a Void cell.
    GameState& Field(int width, int height, bool borderClosed = true) {
        GameState& g = Load(nullptr, width, height);
        g.borderClosed = borderClosed;
        DrawFrame();
        legend_ = {{'.', 0}, {'W', kWall}, {'V', kVoid}};
        Define(0, '.', ElementProps{1});
        return g;
    }

    // A field whose rules come from configuration text; `symbols` maps each
    // painting symbol to an element name.
    GameState& FieldFromConfig(const char* config, const std::map<char, std::string>& symbols, int width,
                               int height, bool borderClosed = true) {
        GameState& g = Load(config, width, height);
        g.borderClosed = borderClosed;
        DrawFrame();
        legend_ = {{'W', kWall}, {'V', kVoid}};
        for (auto& [symbol, name] : symbols) legend_[symbol] = FindElement(g, name.c_str());
        return g;
    }

    // The frame as the menu draws it: Wall columns (with the corners), and
    // Wall or Void rows by borderClosed.
    void DrawFrame() {
        Cells c = PlayfieldCells(*game);
        for (int y = -1; y <= c.height; ++y) c.at(-1, y) = c.at(c.width, y) = kWall;
        for (int x = 0; x < c.width; ++x)
            c.at(x, -1) = c.at(x, c.height) = game->borderClosed ? kWall : kVoid;
    }

    // Element e with these properties, painted as `symbol`; rebuilds the tables.
    void Define(int e, char symbol, ElementProps p) {
        GameState& g = *game;
        g.elementWeight[e] = p.weight;
        g.elementSpray[e] = p.spray;
        g.elementSlide[e] = p.slide;
        g.elementViscosity[e] = p.viscosity;
        g.elementDeathRate[e] = p.deathRate;
        g.elementDieTo[e] = static_cast<uint8_t>(p.dieTo);
        legend_[symbol] = e;
        BuildRuleTables(g);
    }

    // Appends an interaction to e's list (rate 0 stays the end mark).
    void Interact(int e, int with, int into, int andElement, int rate, int notElement = -1) {
        GameState& g = *game;
        int j = 0;
        while (g.interactionRate[e][j] != 0) ++j;
        g.interactionWith[e][j] = with;
        g.interactionInto[e][j] = into;
        g.interactionAnd[e][j] = andElement;
        g.interactionNot[e][j] = notElement;
        g.interactionRate[e][j] = rate;
        g.interactionRate[e][j + 1] = 0;
    }

    // Paints rows of symbols from the top-left cell and marks the painted
    // elements present, as the brushes do.
    void Paint(const std::vector<std::string>& rows) {
        for (size_t y = 0; y < rows.size(); ++y)
            for (size_t x = 0; x < rows[y].size(); ++x) {
                int e = legend_.at(rows[y][x]);
                SetCell(*game, static_cast<int>(x), static_cast<int>(y), e);
                game->elementPresent[e] = 1;
            }
    }

    // The playfield as rows of symbols ('?' for an element without one).
    std::vector<std::string> Picture() const {
        std::vector<std::string> rows;
        for (int y = 0; y < game->playfieldHeight; ++y) {
            std::string row;
            for (int x = 0; x < game->playfieldWidth; ++x) row += Symbol(Cell(*game, x, y));
            rows.push_back(row);
        }
        return rows;
    }

    // One step scanning in the given direction (the step toggles first).
    void Step(bool fromRight) {
        game->scanFromRight = !fromRight;
        SimulationStep(*game);
    }

    char Symbol(int e) const {
        for (auto& [symbol, id] : legend_)
            if (id == e) return symbol;
        return '?';
    }

    std::map<char, int> legend_;
};
