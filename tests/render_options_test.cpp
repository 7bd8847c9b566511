// vellmar-render's option parser called directly: every option as its help promises it.
#include "programs/render/renderOptions.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vellmar {

TEST(RenderOptions, ParsesWhatTheHelpPromises)
{
    struct Case {
        // Without the program's name, which the loop puts in front.
        std::vector<const char*> arguments;
        // A plain function pointer, so the lambdas below can't capture anything; they see the
        // parsed options through their argument alone.
        void (*check)(const RenderOptions&);
    };
    const Case cases[] = {
        {{}, [](const RenderOptions& o) {
             // No arguments at all: the defaults, which a second empty case further down
             // completes.
             EXPECT_EQ(o.frames, 120);
             EXPECT_EQ(o.width, 1024);
             EXPECT_EQ(o.height, 768);
             EXPECT_EQ(o.meshLevel, 2);
             EXPECT_EQ(o.passes, 1);
             EXPECT_TRUE(o.drags.empty());
             EXPECT_TRUE(o.fingers.empty());
             EXPECT_FALSE(o.savesFrame(1)) << "nothing is saved without --output";
             EXPECT_FALSE(o.benchmark);
             EXPECT_FALSE(o.adaptiveAllocator) << "the demo's fixed thresholds by default";
             EXPECT_EQ(o.framesPerSecond, 30);
             EXPECT_EQ(o.stepsPerSecond, 0.0) << "one step per frame by default";
             EXPECT_EQ(o.fit, ViewFit::demo);
             EXPECT_EQ(o.dropsPerSecond, 0.0) << "no rain by default";
             EXPECT_EQ(o.rainSeed, 1u);
         }},
        {{"--fit", "cover"}, [](const RenderOptions& o) { EXPECT_EQ(o.fit, ViewFit::cover); }},
        {{"--fit=cover", "--fit", "demo"}, [](const RenderOptions& o) { EXPECT_EQ(o.fit, ViewFit::demo); }},
        {{"--rain", "2.5", "--seed=4294967295"}, [](const RenderOptions& o) {
             // Both ways to give a value, after a space and after an equals sign, in one command
             // line; the seed is the largest that fits 32 bits.
             EXPECT_EQ(o.dropsPerSecond, 2.5);
             EXPECT_EQ(o.rainSeed, 4294967295u);
         }},
        {{"--seed", "0", "--rain=1000"}, [](const RenderOptions& o) {
             // The seed may come before the rain it belongs to, and 0 is kept as a seed rather
             // than replaced by the default 1.
             EXPECT_EQ(o.dropsPerSecond, 1000.0);
             EXPECT_EQ(o.rainSeed, 0u);
         }},
        {{"--rate=59.94", "--fps", "15"}, [](const RenderOptions& o) {
             // 59.94 steps at 15 frames a second are 3.996 steps a frame, just within the limit of
             // 4 that the tool's own test names.
             EXPECT_EQ(o.stepsPerSecond, 59.94);
             EXPECT_EQ(o.framesPerSecond, 15);
         }},
        {{"--size=640x480", "--level", "0", "--passes=2"}, [](const RenderOptions& o) {
             EXPECT_EQ(o.width, 640);
             EXPECT_EQ(o.height, 480);
             EXPECT_EQ(o.meshLevel, 0);
             EXPECT_EQ(o.passes, 2);
         }},
        {{"--drag", "30-40:5,6", "--drag=1-2:0,0"}, [](const RenderOptions& o) {
             // Asserted, because the lines below index the list; a failure leaves this check and
             // not the whole loop.
             ASSERT_EQ(o.drags.size(), 2u);
             EXPECT_EQ(o.drags[0].firstFrame, 1) << "drags come sorted by frame";
             EXPECT_EQ(o.drags[1].firstFrame, 30);
             EXPECT_EQ(o.drags[1].lastFrame, 40);
             EXPECT_EQ(o.drags[1].x, 5);
             EXPECT_EQ(o.drags[1].y, 6);
         }},
        {{"--finger", "30-40:5,6", "--finger=1-2:0,0", "--drag", "35-36:1,1"}, [](const RenderOptions& o) {
             ASSERT_EQ(o.fingers.size(), 2u);
             EXPECT_EQ(o.fingers[0].firstFrame, 30) << "fingers stay in the order given";
             EXPECT_EQ(o.fingers[0].lastFrame, 40);
             EXPECT_EQ(o.fingers[0].x, 5);
             EXPECT_EQ(o.fingers[0].y, 6);
             EXPECT_EQ(o.fingers[1].firstFrame, 1);
             // Frames 35 to 36 lie within the first finger's 30 to 40.
             EXPECT_EQ(o.drags.size(), 1u) << "a drag may overlap the fingers";
         }},
        {{"--spin", "-1.5", "--angle=90"}, [](const RenderOptions& o) {
             // The minus sign must not make the value look like an option when it follows a space.
             // -1.5 and 90 are exact in a float, so plain equality holds.
             EXPECT_EQ(o.spinStep, -1.5f);
             EXPECT_EQ(o.startAngle, 90.0f);
         }},
        {{"--frames", "7", "--output", "out", "--every", "3"}, [](const RenderOptions& o) {
             // Multiples of 3 are saved, here 3 and 6; the last frame, 7, gets no exception.
             EXPECT_FALSE(o.savesFrame(1));
             EXPECT_TRUE(o.savesFrame(3));
             EXPECT_TRUE(o.savesFrame(6));
             EXPECT_FALSE(o.savesFrame(7));
         }},
        {{"--frames", "7", "--output", "out", "--last"}, [](const RenderOptions& o) {
             // The last frame is the count given with --frames, so 7 is saved and 6 is not.
             EXPECT_FALSE(o.savesFrame(6));
             EXPECT_TRUE(o.savesFrame(7));
         }},
        {{"--help"}, [](const RenderOptions& o) { EXPECT_TRUE(o.showHelp); }},
        {{"--benchmark", "--frames=2"}, [](const RenderOptions& o) {
             // Two is the smallest frame count a benchmark accepts.
             EXPECT_TRUE(o.benchmark);
             EXPECT_EQ(o.frames, 2);
         }},
        {{"--benchmark", "--adaptive-allocator"}, [](const RenderOptions& o) {
             EXPECT_TRUE(o.benchmark);
             EXPECT_TRUE(o.adaptiveAllocator);
         }},
        {{"-h"}, [](const RenderOptions& o) { EXPECT_TRUE(o.showHelp); }},
        {{}, [](const RenderOptions& o) {
             EXPECT_EQ(o.framesPerSecond, 30);
             EXPECT_EQ(o.saveEvery, 1);
             EXPECT_FALSE(o.saveLastOnly);
             EXPECT_EQ(o.spinStep, 0.0f);
             EXPECT_EQ(o.startAngle, 0.0f);
             EXPECT_TRUE(o.mapsDirectory.empty());
             EXPECT_FALSE(o.drawBrokenMaps) << "maps not read whole are refused by default";
             EXPECT_TRUE(o.outputDirectory.empty());
             EXPECT_TRUE(o.videoPath.empty());
             EXPECT_FALSE(o.encodeInline);
         }},
        {{"--fps", "24"}, [](const RenderOptions& o) { EXPECT_EQ(o.framesPerSecond, 24); }},
        {{"--fps=1000"}, [](const RenderOptions& o) { EXPECT_EQ(o.framesPerSecond, 1000); }},
        {{"--draw-broken-maps"}, [](const RenderOptions& o) { EXPECT_TRUE(o.drawBrokenMaps); }},
        {{"--maps", "some/where", "--output=out dir"}, [](const RenderOptions& o) {
             EXPECT_EQ(o.mapsDirectory, "some/where");
             EXPECT_EQ(o.outputDirectory, "out dir");
         }},
        // Decimal only, as before: a leading zero is not octal.
        {{"--frames", "010", "--level", "01"}, [](const RenderOptions& o) {
             EXPECT_EQ(o.frames, 10);
             EXPECT_EQ(o.meshLevel, 1);
         }},
        // The last of a repeated option counts; drags add up.
        {{"--frames", "5", "--frames", "9", "--size", "8x8", "--size", "8192x1"}, [](const RenderOptions& o) {
             // 8192 and 1 are the largest and smallest side allowed.
             EXPECT_EQ(o.frames, 9);
             EXPECT_EQ(o.width, 8192);
             EXPECT_EQ(o.height, 1);
         }},
        {{"--angle", "-360", "--spin=360"}, [](const RenderOptions& o) {
             // Both ends of the allowed range of degrees count as inside it.
             EXPECT_EQ(o.startAngle, -360.0f);
             EXPECT_EQ(o.spinStep, 360.0f);
         }},
        {{"--last=true", "--output", "o"}, [](const RenderOptions& o) { EXPECT_TRUE(o.saveLastOnly); }},
        {{"--video", "clip.webm", "--encode-inline"}, [](const RenderOptions& o) {
             // --encode-inline is accepted because --video is there.
             EXPECT_EQ(o.videoPath, "clip.webm");
             EXPECT_TRUE(o.encodeInline);
             EXPECT_FALSE(o.savesFrame(1)) << "a clip alone saves no PNG file";
         }},
        {{"--video=a b.mp4"}, [](const RenderOptions& o) {
             EXPECT_EQ(o.videoPath, "a b.mp4");
             EXPECT_FALSE(o.encodeInline);
         }},
    };
    for (const Case& c : cases) {
        // The parser gets what main would: the program's name first, then the arguments, with the
        // count passed beside the array.
        std::vector<const char*> argv{"vellmar-render"};
        argv.insert(argv.end(), c.arguments.begin(), c.arguments.end());
        // Fresh for each case, so no option carries over and untouched fields show their defaults.
        RenderOptions options;
        std::string error;
        // A refusal ends the whole test with the parser's own words, as there would be no finished
        // options to check.
        ASSERT_TRUE(parseRenderOptions(int(argv.size()), argv.data(), options, error)) << error;
        // Labels failures in the check below with the first argument; argv[1] exists only when
        // there is one.
        SCOPED_TRACE(argv.size() > 1 ? argv[1] : "no arguments");
        c.check(options);
    }
}

} // namespace vellmar
