<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="en">
<context>
    <name>HomeContent</name>
    <message numerus="yes">
        <location filename="../src/screens/HomeContent.cpp" line="+134"/>
        <source>Originals kept: %n file(s) · %1</source>
        <translation>
            <numerusform>Originals kept: %n file · %1</numerusform>
            <numerusform>Originals kept: %n files · %1</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>HomeStats</name>
    <message numerus="yes">
        <location filename="../src/library/HomeStats.cpp" line="+96"/>
        <source>%n video(s)</source>
        <translation>
            <numerusform>%n video</numerusform>
            <numerusform>%n videos</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <location line="+1"/>
        <location line="+41"/>
        <source>%n channel(s)</source>
        <translation>
            <numerusform>%n channel</numerusform>
            <numerusform>%n channels</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>SetupContent</name>
    <message numerus="yes">
        <location filename="../src/screens/SetupContent.cpp" line="+67"/>
        <source>%n of the %1 videos on %2 are in %3. Using that folder keeps the rest of the drive out of your channels.</source>
        <translation>
            <numerusform>%n of the %1 videos on %2 are in %3. Using that folder keeps the rest of the drive out of your channels.</numerusform>
            <numerusform>%n of the %1 videos on %2 are in %3. Using that folder keeps the rest of the drive out of your channels.</numerusform>
        </translation>
    </message>
</context>
</TS>
