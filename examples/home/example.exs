word1	word2	pos
ev	konut	n
sev	beğen	v
