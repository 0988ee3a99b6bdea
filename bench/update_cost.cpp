// CPU cost of one CGame::Update in play, on the null device (nothing drawn)
// with a headless window and a fake clock that moves 16 ms a frame. All five
// enemy tanks are out and chasing, the missile men walk and shoot, the player
// drives with W held (turning now and then), sweeps the turret with the mouse
// and holds the fire button. Render runs after every Update, as in the game's
// loop (the turrets take their parents' matrices from it), but only Update is
// timed.
//
//   build/bench_update_cost [frames]          (default 3000 measured frames)
//
// Instructions per Update under callgrind, counted only inside CGame::Update:
//   valgrind --tool=callgrind --toggle-collect='CGame::Update()'
//            --callgrind-out-file=cg.%p build/bench_update_cost 200
// and again with 700; the difference of the two totals ("Collected" in
// callgrind_annotate, or "summary:" in the output file) over 500 is the
// count per Update of play, free of the frames that lead into play.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "play_driver.h"

using benchplay::CPlayDriver;

namespace {

double Percentile(std::vector<double> v, double p) {
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, static_cast<size_t>(p * v.size()))];
}

}  // namespace

int main(int argc, char** argv) {
    const int nFrames = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3000;
    CGame* pGame = benchplay::StartHeadlessGame("update_cost");
    if (!pGame) return 1;
    CPlayDriver driver(pGame, "update_cost");
    if (!driver.EnterPlay()) {
        std::fprintf(stderr, "update_cost: the game did not reach play\n");
        return 1;
    }
    for (int i = 0; i < nFrames; i++) driver.Frame(true);

    const std::vector<double>& v = driver.UpdateTimes();
    double fSum = 0;
    for (double d : v) fSum += d;
    std::printf("update_cost: %d Updates of play on the null device, 16 ms a frame, %d enemy tanks out\n",
                nFrames, pGame->nActiveEnemies);
    std::printf("  mean %8.2f us   median %8.2f us   p95 %8.2f us   max %8.2f us per Update\n",
                fSum / v.size(), Percentile(v, 0.5), Percentile(v, 0.95), Percentile(v, 1.0));
    // Spent shells and finished effects that the scene still holds make
    // later Updates dearer: the median of each slice of 1,000 shows it.
    if (v.size() >= 2000) {
        std::printf("  median per slice of 1,000 Updates:");
        for (size_t i = 0; i + 1000 <= v.size(); i += 1000)
            std::printf(" %.2f", Percentile(std::vector<double>(v.begin() + i, v.begin() + i + 1000), 0.5));
        std::printf(" us\n");
    }
    std::printf("  scene objects at the end: %zu (player shells in flight %zu, enemy %zu, missiles %zu)\n",
                pGame->vecGameObjects.size(), pGame->vecPlayerBullets.size(), pGame->vecEnemyBullets.size(),
                pGame->vecMissiles.size());
    std::printf("  player score %d, left play %d times\n", g_pPlayerTank ? g_pPlayerTank->nScore : 0,
                driver.LeftPlay());

    pGame->Shutdown();
    delete pGame;
    g_pMouseManager->Release();
    return 0;
}
