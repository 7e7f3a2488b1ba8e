<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<!-- The English forms of the texts that depend on a count: the texts in the code are the
     plural; the toolkit picks the form for the count from here. -->
<TS version="2.1" language="en" sourcelanguage="en">
<context>
    <name>Varnoth</name>
    <message numerus="yes">
        <source>The portraits of players %1 were kept as they were: their working copies had gone missing, so the pictures loaded for them were lost. Their working copies have been made again from the portraits.</source>
        <translation>
            <numerusform>The portrait of player %1 was kept as it was: its working copy had gone missing, so the picture loaded for that player was lost. Its working copy has been made again from the portrait.</numerusform>
            <numerusform>The portraits of players %1 were kept as they were: their working copies had gone missing, so the pictures loaded for them were lost. Their working copies have been made again from the portraits.</numerusform>
        </translation>
    </message>
</context>
</TS>
