#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "analysis/RowBuilder.h"

namespace {

typedef std::vector<bool> Model;

void expectSame(const RowBuilder& b, const Model& m, const char* what) {
    std::vector<uint32_t> got, want;
    b.forEach([&](uint32_t i) { got.push_back(i); });
    for (uint32_t i = 0; i < m.size(); i++)
        if (m[i]) want.push_back(i);
    ASSERT_EQ(got, want) << what;
    EXPECT_EQ(b.count(), want.size()) << what;
    for (uint32_t i = 0; i < m.size(); i++) ASSERT_EQ(b.contains(i), m[i]) << what << " " << i;
}

// A row of `rows` holding the model, stored from a builder.
uint32_t storeRow(SetRows& rows, uint32_t r, const Model& m) {
    RowBuilder b(rows.width());
    for (uint32_t i = 0; i < m.size(); i++)
        if (m[i]) b.append(i);
    b.store(rows, r);
    return r;
}

// Random sets of few long runs or of many single numbers, so that the builder
// crosses between its runs and its bit set in both directions of each operation.
Model randomSet(std::mt19937& random, uint32_t width) {
    Model m(width, false);
    if (random() % 2) {
        for (uint32_t k = random() % 4; k > 0; k--) {
            uint32_t first = random() % width, length = random() % (width / 2 + 1);
            for (uint32_t i = first; i < width && i <= first + length; i++) m[i] = true;
        }
    } else {
        for (uint32_t i = 0; i < width; i++) m[i] = random() % 3 == 0;
    }
    return m;
}

}  // namespace

// Every operation against a plain model, on widths around word edges; the rows
// stored from the builder hold what it held.
TEST(RowBuilder, EveryOperationMatchesAPlainSet) {
    const uint32_t widths[] = {1, 63, 64, 65, 130, 700};
    std::mt19937 random(7);
    for (uint32_t width : widths) {
        SetRows rows;
        rows.reset(400, width);
        uint32_t next = 0;
        RowBuilder b(width);
        Model m(width, false);
        for (int step = 0; step < 400; step++) {
            uint32_t op = random() % 7;
            uint32_t i = random() % width;
            const char* what = "";
            if (op == 0) {
                b.add(i);
                m[i] = true;
                what = "add";
            } else if (op == 1) {
                b.toggle(i);
                m[i] = !m[i];
                what = "toggle";
            } else if (op == 2) {
                Model o = randomSet(random, width);
                b.unite(rows, storeRow(rows, next++, o));
                for (uint32_t k = 0; k < width; k++) m[k] = m[k] || o[k];
                what = "unite a row";
            } else if (op == 3) {
                Model o = randomSet(random, width);
                b.subtract(rows, storeRow(rows, next++, o));
                for (uint32_t k = 0; k < width; k++) m[k] = m[k] && !o[k];
                what = "subtract a row";
            } else if (op == 4) {
                Model o = randomSet(random, width);
                RowBuilder other(width);
                for (uint32_t k = 0; k < width; k++)
                    if (o[k]) other.add(k);
                b.unite(other);
                for (uint32_t k = 0; k < width; k++) m[k] = m[k] || o[k];
                what = "unite a builder";
            } else if (op == 5) {
                b.complement();
                for (uint32_t k = 0; k < width; k++) m[k] = !m[k];
                what = "complement";
            } else if (random() % 4 == 0) {
                b.clear();
                m.assign(width, false);
                what = "clear";
            }
            expectSame(b, m, what);
            if (next + 1 >= 400) break;
            uint32_t r = next++;
            b.store(rows, r);
            std::vector<uint32_t> stored, want;
            rows.forEach(r, [&](uint32_t k) { stored.push_back(k); });
            for (uint32_t k = 0; k < width; k++)
                if (m[k]) want.push_back(k);
            ASSERT_EQ(stored, want) << "stored after " << what;
            EXPECT_EQ(rows.count(r), want.size());
            // A row stored as runs never takes more room than its bit set.
            uint32_t runs = 0;
            if (!rows.isDense(r)) rows.runsOf(r, runs);
            EXPECT_LE(runs, rows.words());
        }
    }
}
